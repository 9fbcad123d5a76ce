/*
 * Runs size estimates on one thread owning its own decoders. Request and Cancel post under the
 * mutex, bump newest_ and wake it. Run takes only the latest pending job and delivers nothing for
 * a job whose ticket no longer matches. The open file and sample pictures persist between jobs on
 * the same file.
 */
#include "export/estimate_worker.h"

#include "export/export_limits.h"

namespace clipmint {

TEstimateWorker::TEstimateWorker(TDecoderFactory factory, TDone done)
    : factory_(std::move(factory)), done_(std::move(done)), thread_([this] { Run(); }) {}

TEstimateWorker::~TEstimateWorker() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    // Bumping newest_ makes a running job see itself superseded.
    ++newest_;
  }
  wake_.notify_all();
  thread_.join();
}

uint64_t TEstimateWorker::Request(const std::string& fileName, const TEstimateClip& clip,
                                  const TExportParams& params) {
  uint64_t ticket;
  {
    std::lock_guard lock(mutex_);
    // Incrementing from 0 first keeps tickets nonzero; a job not yet taken is replaced.
    ticket = ++newest_;
    pending_ = TJob{ticket, fileName, clip, params};
  }
  wake_.notify_all();
  return ticket;
}

void TEstimateWorker::Cancel() {
  {
    std::lock_guard lock(mutex_);
    ++newest_;
    pending_.reset();
    closeFile_ = true;
  }
  wake_.notify_all();
}

void TEstimateWorker::Run() {
  // The second decoder decodes half of the sample on a thread of its own; the kept sample
  // pictures answer a change of the colours or the loop without decoding.
  std::unique_ptr<TVideoDecoder> decoder, helper;
  TEstimateSamples samples;
  std::string openFile;
  auto close = [&] {
    if (decoder) decoder->CloseMedia();
    helper.reset();
    samples.Clear();
    openFile.clear();
  };
  for (;;) {
    TJob job;
    {
      std::unique_lock lock(mutex_);
      // Quit is checked first, and a close request is served before any job.
      wake_.wait(lock, [&] { return quit_ || pending_ || closeFile_; });
      if (quit_) break;
      if (closeFile_) {
        closeFile_ = false;
        close();
      }
      if (!pending_) continue;
      job = std::move(*pending_);
      pending_.reset();
    }
    auto superseded = [&] {
      std::lock_guard lock(mutex_);
      return newest_ != job.Ticket;
    };

    std::optional<TGifEstimate> estimate;
    if (!decoder) decoder = factory_();
    // The file is reopened only when it changes. A helper is made only when EstimateHelperPays
    // says so, and is dropped if it cannot open the file.
    if (decoder && openFile != job.FileName) {
      close();
      if (decoder->OpenMedia(job.FileName)) {
        openFile = job.FileName;
        if (EstimateHelperPays(decoder->QueryVideoInfo())) {
          if (!helper) helper = factory_();
          if (helper && !helper->OpenMedia(job.FileName)) helper.reset();
        }
      }
    }
    // A size the export would refuse is not estimated either: it would allocate as much.
    if (decoder && !openFile.empty()) {
      const TVideoStreamInfo video = decoder->QueryVideoInfo();
      // An unopened file or a refused size leaves the estimate nullopt.
      if (!CheckExportSize(job.Params, video.FrameWidth, video.FrameHeight,
                           ClipPictureCount(job.Clip))
               .Refused())
        estimate = EstimateGifSize(*decoder, job.Clip, job.Params, superseded,
                                   {.Helper = helper.get(), .Samples = &samples});
    }
    if (!superseded()) done_(job.Ticket, estimate);
  }
  close();
}

}  // namespace clipmint
