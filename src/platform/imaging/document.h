#pragma once
// The document a window edits: its layers, the processor that works on them (undo, fills,
// conversions), the parameters it is read and written with, and its change state.
//
// Two change signals, for two questions. Version() is the platform's own count of every change
// to the layers' pixels, placement, visibility or order and to the layer set; compared with the
// version at the last save or open it tells whether there is unsaved work. Modified is the flag
// the commands set by their own rules (drawing sets it, Save and a complete Undo clear it); it
// drives the Save buttons.
#include <cstdint>

#include "platform/imaging/layer_stack.h"
#include "platform/imaging/processor.h"
#include "platform/io/io_params.h"

class Document {
 public:
  Document() = default;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  LayerStack& Layers() { return layers_; }
  const LayerStack& Layers() const { return layers_; }
  Processor& Proc() { return proc_; }
  const Processor& Proc() const { return proc_; }
  IOParams& Params() { return params_; }
  const IOParams& Params() const { return params_; }

  bool Modified = false;

  std::uint64_t Version() const { return layers_.ContentVersion(); }
  // Takes the document as it is now as the one on disk (after a save, an open or a new build).
  void MarkSaved() { saved_version_ = Version(); }
  bool HasUnsavedChanges() const { return Version() != saved_version_; }
  // Takes the document as one that is on no disk (a picture recovered after a crash).
  void MarkUnsaved() { saved_version_ = ~Version(); }

 private:
  LayerStack layers_;
  Processor proc_{layers_};
  IOParams params_;
  std::uint64_t saved_version_ = layers_.ContentVersion();
};
