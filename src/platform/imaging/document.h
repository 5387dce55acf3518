#pragma once
// The document a window edits: its layers, the processor that works on them (undo, fills,
// conversions), the parameters it is read and written with, and its change state.
//
// Two change signals, for two questions. Version() is the platform's own count of every change
// to the layers' pixels, placement, visibility, names or order, to the layer set and to the output
// depth; compared with the version at the last save or open it tells whether there is unsaved
// work. Modified is the flag the commands set by their own rules (drawing sets it, Save clears
// it); it drives the Save buttons, and the window's refresh after Undo, Redo and the document
// commands sets it from Version(), so that the buttons and the unsaved-changes question agree.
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

  // The output depth counts too: a conversion that leaves the pixels alone still changes the file.
  std::uint64_t Version() const {
    const auto depth = static_cast<std::uint64_t>(params_.BitsPerSample) << 8 |
                       static_cast<std::uint64_t>(params_.SamplesPerPixel);
    return layers_.ContentVersion() ^ depth * 0x9E3779B97F4A7C15ull;
  }
  // Takes the document as it is now as the one on disk (after a save, an open or a new build).
  void MarkSaved() { saved_version_ = Version(); }
  bool HasUnsavedChanges() const { return Version() != saved_version_; }
  // Takes the document as one that is on no disk (a picture recovered after a crash).
  void MarkUnsaved() { saved_version_ = ~Version(); }

 private:
  LayerStack layers_;
  IOParams params_;
  Processor proc_{layers_, params_};
  std::uint64_t saved_version_ = Version();
};
