/*
 * Builds one chip part's buttons, progress bar and result row, and runs every action as a job on
 * the page's CChipChannel. The work lambda captures the model plus copies of the part and image;
 * the finishing lambda runs on this thread and updates the document or the result row. Results
 * pass from work to finish through a shared_ptr that both lambdas hold. Enabling follows the
 * channel's BusyChanged signal, and the image is reached through a member pointer into the
 * document's data.
 */
#include "SarnixApp/config/sensor_actions.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

#include "SarnixApp/acquisition/talq_doc.h"
#include "SarnixApp/config/chip_channel.h"
#include "SarnixApp/controls/text_progress_ctrl.h"
#include "SarnixApp/res/pictures.h"
#include "SarnixApp/res/string_table.h"

CSensorActions::CSensorActions(ConfigContext& context, CChipChannel& channel, const ImagePart& part,
                               chip::ChipConfigImage DocumentData::*image, const QString& switchText,
                               QWidget* parent)
    : QWidget(parent), context_(context), channel_(channel), part_(part), image_(image) {
  // No button is auto-default, so pressing Enter in a field of the page starts no chip action.
  const auto button = [this](const QString& text, const QString& name) {
    auto* created = new QPushButton(text, this);
    created->setObjectName(name);
    created->setAutoDefault(false);
    return created;
  };
  readReg_ = button(QStringLiteral("Read Reg."), QStringLiteral("readReg"));
  program_ = button(QStringLiteral("&Program"), QStringLiteral("program"));
  verify_ = button(QStringLiteral("&Verify"), QStringLiteral("verify"));
  read_ = button(QStringLiteral("&Read"), QStringLiteral("read"));
  writeReg_ = button(QStringLiteral("Write Reg."), QStringLiteral("writeReg"));
  switch_ = button(switchText, QStringLiteral("switchPage"));
  // Sliders lead to every field, the signals back to the everyday ones.
  switch_->setIcon(ProgramIcon(part.WholeImage() ? QStringLiteral("sensor") : QStringLiteral("expert")));
  progress_ = new CTextProgressCtrl(this);
  // Six pixels above the font height leave room for the text drawn inside the bar.
  progress_->setFixedHeight(progress_->fontMetrics().height() + 6);
  progress_->SetShowPercent(false);  // a percentage only while an action runs
  result_ = new QLabel(this);
  result_->setObjectName(QStringLiteral("result"));
  result_->setWordWrap(true);
  result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  result_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Two lines whatever the text: the buttons above never move under the pointer.
  result_->setFixedHeight(2 * result_->fontMetrics().lineSpacing() + 2);

  auto* buttons = new QHBoxLayout;
  for (QPushButton* each : {readReg_, program_, verify_, read_, writeReg_}) buttons->addWidget(each);
  buttons->addStretch();
  buttons->addWidget(switch_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(buttons);
  layout->addWidget(progress_);
  layout->addWidget(result_);

  connect(readReg_, &QPushButton::clicked, this, &CSensorActions::ReadRegister);
  connect(program_, &QPushButton::clicked, this, &CSensorActions::Program);
  connect(verify_, &QPushButton::clicked, this, &CSensorActions::Verify);
  // A click asks for messages, unlike the silent read offer that passes false.
  connect(read_, &QPushButton::clicked, this, [this] { StartEepromRead(true); });
  connect(writeReg_, &QPushButton::clicked, this, &CSensorActions::WriteRegister);
  connect(switch_, &QPushButton::clicked, this, &CSensorActions::SwitchRequested);
  connect(&channel_, &CChipChannel::BusyChanged, this, [this](bool busy) {
    progress_->SetShowPercent(busy);
    UpdateEnabling();
  });
  connect(&channel_, &CChipChannel::ProgressChanged, this, [this](int done, int total) {
    // The range is set again on every report, so each job's own total applies.
    progress_->SetRange32(0, total);
    progress_->SetPos(done);
  });
  UpdateEnabling();
}

// The member pointer is applied to the document's data on every call, instead of keeping a
// reference.
chip::ChipConfigImage& CSensorActions::Image() const { return context_.document.Data().*image_; }

QMessageBox::Icon CSensorActions::IconOf(const EepromResult& result) {
  if (!result.Failed()) return QMessageBox::Information;
  // Differs gives a warning; any other failure is critical.
  return result.Outcome == EepromOutcome::Differs ? QMessageBox::Warning : QMessageBox::Critical;
}

ChipAccess CSensorActions::Access() const {
  return {context_.model.IsDeviceOpen(part_.Channel), context_.state.ChipType[part_.Channel], channel_.IsBusy()};
}

void CSensorActions::UpdateEnabling() {
  // makerMode is a callable that may be empty; an empty one counts as off.
  const bool maker = context_.makerMode && context_.makerMode();
  readReg_->setVisible(maker);
  writeReg_->setVisible(maker);
  const bool free = Access().Free();
  for (QPushButton* each : {readReg_, program_, verify_, read_, writeReg_}) each->setEnabled(free);
}

bool CSensorActions::RunEeprom(std::function<EepromResult(const CChipChannel::Progress&)> work,
                               std::function<void(const EepromResult&)> finished) {
  // This check repeats the buttons' enabling, so a direct call on a chip that is not ready returns
  // false without starting anything.
  if (!Access().Ready()) return false;
  // The result is kept on the heap and shared by both lambdas: the work writes it on the worker,
  // and `finished` reads it afterwards.
  auto result = std::make_shared<EepromResult>();
  return channel_.Run(
      this, [result, work = std::move(work)](const CChipChannel::Progress& progress) { *result = work(progress); },
      [result, finished = std::move(finished)] { finished(*result); });
}

void CSensorActions::Report(QMessageBox::Icon icon, const QString& text, bool messageBox) {
  // When a message box is shown, the row is cleared, so the result is never shown twice.
  ShowNote(messageBox ? QString() : text);
  if (messageBox) ShowConfigMessage(context_, this, icon, text);
}

void CSensorActions::ShowNote(const QString& text) {
  result_->setText(text);
  result_->setToolTip(text);  // the whole of a text longer than the row
}

void CSensorActions::Program() {
  CTalqModell& model = context_.model;
  const ImagePart part = part_;
  // The image is copied at the click, so the chip is programmed with what the document held then,
  // whatever changes while the job runs.
  const chip::ChipConfigImage image = Image();
  RunEeprom([&model, part, image](const auto& progress) { return ProgramSensorPart(model, part, image, progress); },
            [this](const EepromResult& result) { Report(IconOf(result), EepromResultText(result)); });
}

void CSensorActions::Verify() {
  CTalqModell& model = context_.model;
  const ImagePart part = part_;
  const chip::ChipConfigImage image = Image();
  // The chip type is read here on this thread and passed to the worker by value.
  const int chipType = Access().ChipType;
  RunEeprom([&model, part, image, chipType](const auto& progress) {
    return VerifySensorPart(model, part, image, chipType, progress);
  },
            [this](const EepromResult& result) { Report(IconOf(result), EepromResultText(result)); });
}

bool CSensorActions::StartEepromRead(bool messages) {
  // A busy channel is refused here so it can be reported; RunEeprom alone would fail silently.
  if (channel_.IsBusy()) {
    if (messages) Report(QMessageBox::Critical, StringTableText(ids::kEepromReadError));
    return false;
  }
  CTalqModell& model = context_.model;
  const int channel = part_.Channel;
  return RunEeprom([&model, channel](const auto& progress) { return ReadStoredImage(model, channel, progress); },
                   [this, messages](const EepromResult& result) { ReadFinished(result, messages); });
}

void CSensorActions::ReadFinished(const EepromResult& result, bool messages) {
  // The document is marked modified and DocumentChanged is emitted only when AdoptReadImage
  // reports that it took something.
  if (result.Outcome == EepromOutcome::Read && AdoptReadImage(Image(), result.Image, part_)) {
    context_.document.SetModifiedFlag();
    emit DocumentChanged();
  }
  // An offered read is silent only when it worked: a blank EEPROM or a failure is always told.
  Report(IconOf(result), EepromResultText(result), messages || result.Failed());
}

void CSensorActions::ReadRegister() {
  if (!Access().Ready()) return;
  CTalqModell& model = context_.model;
  const ImagePart part = part_;
  // The status and the image share one heap block, so the finishing lambda sees what the worker
  // wrote.
  struct Read {
    d2xx::Status status = d2xx::kOk;
    chip::ChipConfigImage image;
  };
  auto read = std::make_shared<Read>();
  channel_.Run(
      this, [&model, part, read](const auto&) { read->status = ReadPartRegisters(model, part, read->image); },
      [this, read] {
        if (read->status != d2xx::kOk) {
          Report(QMessageBox::Critical, StringTableText(ids::kRegisterReadFailed) + QLatin1Char('\n') +
                           QString::fromStdString(context_.model.ErrorText(part_.Channel, read->status)));
          return;
        }
        // A successful read clears any earlier failure from the row.
        ShowNote({});
        chip::ChipConfigImage& image = Image();
        chip::ChipConfigImage updated = image;  // what was not read stays as the document has it now
        // A whole-image part takes every read word; any other part takes only CFG1, the one word
        // it changes here.
        if (part_.WholeImage()) {
          updated = read->image;
        } else {
          updated.SetWord(chip::kImageCfg1, read->image.Word(chip::kImageCfg1));
        }
        // When nothing differs, the document is neither flagged nor signalled.
        if (image == updated) return;
        image = updated;
        context_.document.SetModifiedFlag();
        emit DocumentChanged();
      });
}

void CSensorActions::WriteRegister() {
  if (!Access().Ready()) return;
  CTalqModell& model = context_.model;
  const ImagePart part = part_;
  // As in Program, the image is copied at the click.
  const chip::ChipConfigImage image = Image();
  auto status = std::make_shared<d2xx::Status>(d2xx::kOk);
  channel_.Run(
      this, [&model, part, image, status](const auto&) { *status = WriteSensorRegister(model, part, image); },
      [this, status] {
        // A failure adds the model's error text for this channel; a success clears the row.
        if (*status != d2xx::kOk) {
          Report(QMessageBox::Critical, StringTableText(ids::kRegisterWriteFailed) + QLatin1Char('\n') +
                           QString::fromStdString(context_.model.ErrorText(part_.Channel, *status)));
        } else {
          ShowNote({});
        }
      });
}
