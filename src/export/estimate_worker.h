// The size estimate in the background: one worker thread with a decoder of its own on the same
// file, so the window's decoder is never touched. A newer request cancels the one in progress;
// only the newest request's answer is delivered, on the worker thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "export/size_estimate.h"
#include "video/video_decoder.h"

namespace clipmint {

class TEstimateWorker {
 public:
  using TDecoderFactory = std::function<std::unique_ptr<TVideoDecoder>()>;
  // Called on the worker thread with the ticket of the request answered; nullopt when the
  // estimate failed (the file could not be opened, nothing decoded).
  using TDone = std::function<void(uint64_t ticket, const std::optional<TGifEstimate>& estimate)>;

  // `factory` makes the worker's decoder, with its codec libraries bound.
  TEstimateWorker(TDecoderFactory factory, TDone done);
  ~TEstimateWorker();
  TEstimateWorker(const TEstimateWorker&) = delete;
  TEstimateWorker& operator=(const TEstimateWorker&) = delete;

  // Asks for the estimate of `clip` in `fileName`; returns its ticket (never 0).
  uint64_t Request(const std::string& fileName, const TEstimateClip& clip,
                   const TExportParams& params);
  // Drops any pending or running request and closes the worker's file.
  void Cancel();

 private:
  void Run();

  struct TJob {
    uint64_t Ticket = 0;
    std::string FileName;
    TEstimateClip Clip;
    TExportParams Params;
  };
  TDecoderFactory factory_;
  TDone done_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<TJob> pending_;
  uint64_t newest_ = 0;  // the ticket that still counts; a running job with another one stops
  bool closeFile_ = false;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace clipmint
