// The document's broadcast of changes to its views and to its registered modeless dialogs.
#pragma once

#include <cstddef>
#include <vector>

class CDocumentEx;

// Update hints.
enum UpdateHint : int {
  kHintSoftwareSettings = 0,  // visible dialogs
  kHintDeviceStatus = 1,      // all views and dialogs
  kHintMakerMode = 2,         // all views and dialogs
  kHintNewValues = 3,         // visible dialogs
};

// A view or a registered dialog: told about the document's changes.
class CDocUpdateTarget {
 public:
  // A target that goes away takes itself off its document's lists.
  virtual ~CDocUpdateTarget();
  virtual void OnDocUpdate(CDocUpdateTarget* sender, int hint, void* hintObject) = 0;
  virtual void OnInitialUpdate() {}
  virtual bool IsShown() const { return true; }

  CDocumentEx* Document = nullptr;  // set when the document registers the target
};

class CDocumentEx {
 public:
  using Position = std::size_t;  // kEndPosition ends an iteration

  static constexpr Position kEndPosition = static_cast<Position>(-1);

  CDocumentEx() = default;
  CDocumentEx(const CDocumentEx&) = delete;
  CDocumentEx& operator=(const CDocumentEx&) = delete;
  // Forgets the views and dialogs (they are not deleted) and clears their document pointers.
  virtual ~CDocumentEx();

  void AddView(CDocUpdateTarget* view);
  void AddDialog(CDocUpdateTarget* dialog);
  void RemoveDialog(CDocUpdateTarget* dialog);
  void RemoveView(CDocUpdateTarget* view);

  Position GetFirstDialogPosition() const { return dialogs_.empty() ? kEndPosition : 0; }
  // The dialog at `position`; moves `position` on, to kEndPosition after the last one.
  CDocUpdateTarget* GetNextDialog(Position& position) const;

  // Every view (dialog) but the sender; with `onlyVisible`, only those shown.
  void UpdateAllViews(CDocUpdateTarget* sender, int hint, void* hintObject = nullptr, bool onlyVisible = false);
  void UpdateAllDialogs(CDocUpdateTarget* sender, int hint, void* hintObject = nullptr, bool onlyVisible = false);
  void InitialUpdateDialogs();

 protected:
  virtual void OnChangedDialogList() {}

 private:
  static void Update(const std::vector<CDocUpdateTarget*>& targets, CDocUpdateTarget* sender, int hint,
                     void* hintObject, bool onlyVisible);

  std::vector<CDocUpdateTarget*> views_;
  std::vector<CDocUpdateTarget*> dialogs_;
};
