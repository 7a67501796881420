/*
 * Shows messages and asks Yes/No questions for the configuration pages. It goes through the
 * context's hooks when they are set, and otherwise uses QMessageBox.
 */
#include "SarnixApp/config/config_context.h"

#include "SarnixApp/res/string_table.h"

void ShowConfigMessage(const ConfigContext& context, QWidget* parent, QMessageBox::Icon icon, const QString& text) {
  if (context.showMessage) {
    context.showMessage(icon, text);
    return;
  }
  auto* box = new QMessageBox(icon, StringTableText(ids::kConfigurationCaption), text, QMessageBox::Ok, parent);
  // Nothing keeps the pointer after open() returns, so the box deletes itself when it closes.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

bool ConfirmConfig(const ConfigContext& context, QWidget* parent, const QString& text) {
  if (context.confirm) return context.confirm(text);
  // No is the default button, so pressing Enter declines.
  return QMessageBox::question(parent, StringTableText(ids::kConfigurationCaption), text,
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}
