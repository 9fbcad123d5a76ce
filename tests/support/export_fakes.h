// A scripted decoder and a recording host for the export loop: pictures at given times with
// key-frame marks, each rendered as a 1 x 1 picture whose bytes hold its number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/export_host.h"
#include "video/video_decoder.h"

namespace clipmint::test {

class ScriptedDecoder : public TVideoDecoder {
 public:
  struct Picture {
    int64_t time;
    bool key;
    int shade = -1;  // every channel of the 1 x 1 picture; -1: the picture's number
  };
  explicit ScriptedDecoder(std::vector<Picture> pictures) : pictures_(std::move(pictures)) {}
  // `count` pictures every `step` µs from 0, a key frame every `gop` pictures.
  static ScriptedDecoder Regular(int count, int64_t step, int gop) {
    std::vector<Picture> p;
    for (int i = 0; i < count; ++i) p.push_back({i * step, i % gop == 0});
    return ScriptedDecoder(std::move(p));
  }

  bool HasCodecLibraries() override { return true; }
  bool BindCodecLibraries(const std::string&) override { return true; }
  bool OpenMedia(const std::string&) override { return true; }
  void CloseMedia() override { current_ = -1; }
  std::string ContainerName() override { return "scripted"; }
  int32_t VideoTrackCount() override { return 1; }
  int32_t AudioTrackCount() override { return 0; }
  TFileStreamInfo QueryFileInfo() override { return {}; }
  TVideoStreamInfo QueryVideoInfo() override { return {1, 1, 25, 1, -1}; }

  bool ReadNextFrame() override {
    if (next_ >= static_cast<int>(pictures_.size())) return false;
    current_ = next_++;
    return true;
  }
  bool SeekTo(uint8_t, int64_t timeUs) override {
    current_ = -1;
    seekTime_ = timeUs;
    next_ = 0;
    return true;
  }
  // The last key frame below the reference time, else the first picture.
  bool JumpToPreviousKeyFrame() override {
    const int64_t ref = current_ >= 0 ? pictures_[current_].time : seekTime_;
    int found = 0;
    for (int i = 0; i < static_cast<int>(pictures_.size()); ++i)
      if (pictures_[i].key && pictures_[i].time < ref) found = i;
    if (pictures_.empty()) return false;
    current_ = found;
    next_ = found + 1;
    return true;
  }
  bool JumpToNextKeyFrame() override { return false; }
  bool StepBackOneFrame() override { return false; }
  int64_t FrameTime() override { return current_ < 0 ? NoTime : pictures_[current_].time; }
  bool RenderFrameTo(TFrameBitmap& bitmap) override {
    bitmap.SetSize(1, 1);
    if (current_ < 0) return false;
    const int shade = pictures_[current_].shade;
    for (int c = 0; c < 4; ++c)
      bitmap.Pixels[c] = static_cast<uint8_t>(shade >= 0 ? shade : current_);
    return true;
  }

 private:
  std::vector<Picture> pictures_;
  int current_ = -1;
  int next_ = 0;
  int64_t seekTime_ = 0;
};

// Records what the export asks of its surroundings; answers Cancel from the given
// ProcessPendingEvents call on (1 = the first).
class RecordingHost : public TExportHost {
 public:
  int cancelFromEventCall = 0;  // 0: never
  std::vector<std::string> log;
  std::vector<std::pair<int32_t, int32_t>> progress;
  std::vector<int32_t> kept;  // PicturesKept, one a SetProgress
  int eventCalls = 0;

  void BeginExport() override { log.push_back("begin"); }
  void ShowProgressBox(bool visible) override { log.push_back(visible ? "show" : "hide"); }
  void SetProgress(int32_t done, int32_t total) override { progress.emplace_back(done, total); }
  void PicturesKept(int32_t pictures) override { kept.push_back(pictures); }
  void ProcessPendingEvents() override {
    ++eventCalls;
    if (cancelFromEventCall > 0 && eventCalls >= cancelFromEventCall) cancelled_ = true;
  }
  bool CancelRequested() override { return cancelled_; }
  void ShowCurrentFrame() override { log.push_back("current"); }
  void EndExport() override { log.push_back("end"); }

 private:
  bool cancelled_ = false;
};

}  // namespace clipmint::test
