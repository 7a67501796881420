// What the configuration dialog and its pages work with: the device model and the shared state,
// the settings and the document, and the few things only the main window can do. Tests fill the
// hooks to answer questions and collect messages.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <mutex>

#include "SarnixApp/acquisition/acquisition_state.h"
#include "SarnixApp/device/talq_modell.h"
#include "SarnixApp/shell/app_settings.h"

class CStreamRingFile;
class CTalqDoc;

struct ConfigContext {
  CTalqModell& model;
  AcquisitionState& state;
  SettingsBlock& settings;
  CTalqDoc& document;
  CStreamRingFile (&streams)[2];
  std::recursive_mutex& appLock;  // held while the adapter is opened, closed or set up
  const d2xx::DeviceInfoRecord& currentAdapter;  // the open adapter's record
  std::function<bool()> makerMode;
  // Closes the adapter and forgets the adapter list, so the next scan reopens it with the new
  // clock divisor.
  std::function<void()> reopenAdapter;
  // A result or an error for the user; empty: a message box that does not wait.
  std::function<void(QMessageBox::Icon icon, const QString& text)> showMessage;
  // A Yes/No question that must be answered before going on; empty: a modal message box.
  std::function<bool(const QString& text)> confirm;
  // The read offer's question; empty: the do-not-ask-again box.
  std::function<void(std::function<void(bool yes)> answered)> askReadOffer;
};

class QWidget;

// Shows `text` under the caption "Sarnix Configuration" through the context's hook, or a message
// box over `parent` that does not wait.
void ShowConfigMessage(const ConfigContext& context, QWidget* parent, QMessageBox::Icon icon, const QString& text);
// Asks through the context's hook, or a modal Yes/No box over `parent`.
bool ConfirmConfig(const ConfigContext& context, QWidget* parent, const QString& text);
