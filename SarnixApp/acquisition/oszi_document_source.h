// The oscilloscope dialog's view of one channel of the document, and what else it needs from the
// program: the shared state, the catalogues and the settings it reads.
#pragma once

#include <functional>

#include "SarnixApp/acquisition/acquisition_state.h"
#include "SarnixApp/acquisition/talq_doc.h"
#include "SarnixApp/scope/oszi_dialog_source.h"

// OsziDocumentSource answers the oscilloscope dialog's questions for one fixed channel by passing
// each one on to CTalqDoc, to the shared AcquisitionState, or to the callbacks held in
// OsziContext. The context holds references, so the document, the state and both catalogues must
// outlive every source built on them. A window load first has the document fill the channel
// calculation's tracks and then copies those tracks out, so LoadWindow returns the window it has
// just loaded rather than the live tracks that CopyLiveTracks gives.
struct OsziContext {
  CTalqDoc& Document;
  const AcquisitionState& State;
  const CDynamicArray<_STRUCT_WERTE_XY>& Catalogue;
  const CDynamicArray<_STRUCT_WERTE_OSZI>& TimeBases;
  std::function<bool(int channel)> ChannelOpen;
  std::function<bool()> MakerMode;
  std::function<int()> MaxSampleCount;
};

class OsziDocumentSource : public OsziDialogSource {
 public:
  // The context is moved in together with its callbacks, while its references still point at the
  // caller's objects.
  OsziDocumentSource(int channel, OsziContext context) : channel_(channel), context_(std::move(context)) {}

  OsziChannelSettings& Settings() override { return context_.Document.Data().OsziSettings.at(channel_); }
  const CDynamicArray<_STRUCT_WERTE_XY>& Catalogue() const override { return context_.Catalogue; }
  // Both this count and the write position come from the document's snapshots, not from the ring's
  // live values, so that the dialog and the window loads see the same ring state.
  int RecordCount() const override { return context_.Document.RecordCountSnapshot(channel_); }
  int WritePosition() const override { return context_.Document.WritePositionSnapshot(channel_); }
  int MaxSampleCount() const override { return context_.MaxSampleCount(); }
  bool MeasurementActive() const override { return context_.State.MeasurementActive != 0; }
  bool ChipReady() const override {
    // A channel is ready only while it is open and a chip type other than 0 has been recorded for
    // it.
    return context_.ChannelOpen(channel_) && context_.State.ChipType.at(channel_) != 0;
  }
  bool PacketsLost() const override { return context_.State.PacketsLost != 0; }
  bool MakerMode() const override { return context_.MakerMode(); }
  void ComputeTrackScaling(const PlotRect& plot, bool frozen) override {
    context_.Document.ComputeTrackScaling(channel_, plot, frozen);
  }
  void CopyLiveTracks(ChannelTrackPoints& out) const override {
    context_.Document.Calculation(channel_).CopyTrackPoints(out);
  }
  void LoadWindow(int first, ChannelTrackPoints& out) override {
    context_.Document.LoadOsziWindow(channel_, first);
    context_.Document.Calculation(channel_).CopyTrackPoints(out);
  }
  bool LoadSingle(int index) override { return context_.Document.LoadOsziSingle(channel_, index); }
  _STRUCT_WERTE_CALC CursorRecord() const override { return context_.Document.GetCursorRecord(channel_); }
  const CDynamicArray<_STRUCT_WERTE_OSZI>& TimeBases() const override { return context_.TimeBases; }
  std::vector<_STRUCT_WERTE_CALC> AutoSetRecords() const override {
    return context_.Document.GetAutoSetRecords(channel_);
  }
  // SetModifiedFlag notifies the title listener only when the flag actually changes.
  void MarkModified() override { context_.Document.SetModifiedFlag(true); }

 private:
  const int channel_;
  OsziContext context_;
};
