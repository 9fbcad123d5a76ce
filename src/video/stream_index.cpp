#include "video/stream_index.h"

#include <algorithm>

#include "base/numeric.h"
#include "video/picture_time.h"

namespace clipmint {
namespace {

// The number of the first picture at or after `timeUs` (roundUp) or of the last one at or
// before it.
int64_t PictureIndexAt(int64_t timeUs, bool roundUp, const TVideoStreamInfo& rate) {
  const int64_t frame = FrameDuration(rate);
  int64_t k = timeUs / frame;
  while (k > 0 && PictureIndexTime(rate, k) > timeUs) --k;
  while (PictureIndexTime(rate, k + 1) <= timeUs) ++k;
  if (roundUp && PictureIndexTime(rate, k) < timeUs) ++k;
  return k;
}

}  // namespace

int64_t StreamStart(const AVStream& stream) {
  return stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
}

void TStreamIndex::Add(const AVPacket& packet) {
  if ((packet.flags & AV_PKT_FLAG_KEY) && packet.pos >= 0) keys_.push_back({pictures_, packet.pos});
  ++pictures_;
  if (packet.pts != AV_NOPTS_VALUE) {
    anyPts_ = true;
    const int64_t end = SaturatingAdd(packet.pts, std::max<int64_t>(packet.duration, 0));
    if (endTs_ == AV_NOPTS_VALUE || end > endTs_) endTs_ = end;
  }
}

void TStreamIndex::Finish(bool complete, const ff::TAvApi& api, const AVStream& stream,
                          const TVideoStreamInfo& rate) {
  built_ = complete;
  // Decode times a raw demuxer makes up from the nominal rate are no presentation times: such
  // a stream is timed by counting its pictures.
  noTimes_ = pictures_ > 0 && !anyPts_;
  if (!noTimes_) keys_.clear();
  if (!built_) return;
  if (noTimes_) {
    durationUs_ = PictureIndexTime(rate, pictures_);
  } else if (endTs_ != AV_NOPTS_VALUE) {
    int64_t rel;
    if (!__builtin_sub_overflow(endTs_, StreamStart(stream), &rel) && rel > 0)
      durationUs_ = api.av_rescale_q(rel, stream.time_base, ff::kMicroseconds);
  }
}

const TStreamIndex::TKeyPacket* TStreamIndex::KeyFor(int64_t timeUs, bool backward,
                                                     const TVideoStreamInfo& rate) const {
  if (keys_.empty()) return nullptr;
  const TKeyPacket* key = nullptr;
  if (backward) {
    if (timeUs < 0) return nullptr;
    const int64_t k = PictureIndexAt(timeUs, false, rate);
    for (const TKeyPacket& candidate : keys_)
      if (candidate.picture <= k) key = &candidate;
  } else {
    const int64_t k = PictureIndexAt(std::max<int64_t>(timeUs, 0), true, rate);
    for (const TKeyPacket& candidate : keys_) {
      if (candidate.picture >= k) {
        key = &candidate;
        break;
      }
    }
    if (!key && !built_) key = &keys_.back();
  }
  return key;
}

}  // namespace clipmint
