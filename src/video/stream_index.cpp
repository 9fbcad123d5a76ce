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

// The bytes after each start code (00 00 01) of an elementary-stream packet, until `visit`
// returns true.
template <typename Visit>
void ForEachUnit(const AVPacket& packet, Visit visit) {
  const uint8_t* data = packet.data;
  const int size = data ? packet.size : 0;
  for (int i = 0; i + 3 < size; ++i) {
    if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
    if (visit(data + i + 3, size - i - 3)) return;
    i += 2;
  }
}

// What a packet's picture is to a decoder that started at the last key frame.
enum class TLead { Dropped, Shown };

// HEVC: the first slice's NAL unit type; RASL pictures (8, 9) refer to pictures before the key
// frame, and decoders drop them after a seek.
TLead HevcLead(const AVPacket& packet) {
  TLead lead = TLead::Shown;
  ForEachUnit(packet, [&](const uint8_t* unit, int size) {
    if (size < 2) return false;
    const int type = (unit[0] >> 1) & 0x3f;
    if (type >= 32) return false;  // parameter sets, SEI: no picture yet
    lead = type == 8 || type == 9 ? TLead::Dropped : TLead::Shown;
    return true;
  });
  return lead;
}

// MPEG-2: the key frame's group of pictures says whether it is closed; in an open one the
// B-frames right after the key frame refer to the group before and are dropped after a seek.
bool Mpeg2ClosedGroup(const AVPacket& packet) {
  bool closed = false;
  ForEachUnit(packet, [&](const uint8_t* unit, int size) {
    if (size < 5 || unit[0] != 0xB8) return false;
    closed = (unit[4] & 0x40) != 0;  // after the 25-bit time code
    return true;
  });
  return closed;
}

TLead Mpeg2Lead(const AVPacket& packet) {
  TLead lead = TLead::Shown;
  ForEachUnit(packet, [&](const uint8_t* unit, int size) {
    if (size < 3 || unit[0] != 0x00) return false;
    lead = ((unit[2] >> 3) & 7) == 3 ? TLead::Dropped : TLead::Shown;  // picture_coding_type B
    return true;
  });
  return lead;
}

}  // namespace

int64_t StreamStart(const AVStream& stream) {
  return stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
}

void TStreamIndex::Add(const AVPacket& packet) {
  const bool key = (packet.flags & AV_PKT_FLAG_KEY) && packet.pos >= 0;
  if (key) {
    keys_.push_back({pictures_, packet.pos});
    countingSkipped_ = codec_ == AV_CODEC_ID_HEVC ||
                       (codec_ == AV_CODEC_ID_MPEG2VIDEO && !Mpeg2ClosedGroup(packet));
  } else if (countingSkipped_) {
    const TLead lead = codec_ == AV_CODEC_ID_HEVC ? HevcLead(packet) : Mpeg2Lead(packet);
    if (lead == TLead::Dropped)
      ++keys_.back().skipped;
    else
      countingSkipped_ = false;
  }
  ++pictures_;
  // A raw demuxer makes up time stamps for some pictures from the decoding order, never for the
  // first: only a stream that starts with one has them.
  if (firstPacket_) firstPts_ = packet.pts != AV_NOPTS_VALUE;
  firstPacket_ = false;
  if (packet.pts != AV_NOPTS_VALUE) {
    const int64_t end = SaturatingAdd(packet.pts, std::max<int64_t>(packet.duration, 0));
    if (endTs_ == AV_NOPTS_VALUE || end > endTs_) endTs_ = end;
  }
}

void TStreamIndex::Finish(bool complete, const ff::TAvApi& api, const AVStream& stream,
                          const TVideoStreamInfo& rate) {
  built_ = complete;
  // Decode times a raw demuxer makes up from the nominal rate are no presentation times: such
  // a stream is timed by counting its pictures.
  noTimes_ = pictures_ > 0 && !firstPts_;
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
      if (candidate.FirstShown() <= k) key = &candidate;
  } else {
    const int64_t k = PictureIndexAt(std::max<int64_t>(timeUs, 0), true, rate);
    for (const TKeyPacket& candidate : keys_) {
      if (candidate.FirstShown() >= k) {
        key = &candidate;
        break;
      }
    }
    if (!key && !built_) key = &keys_.back();
  }
  return key;
}

}  // namespace clipmint
