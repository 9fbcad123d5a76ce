// TStreamIndex: what one pass over a video stream's packets (no decoding) tells about a stream
// that lacks time stamps or a duration: its picture count, its duration and, where the packets
// carry no presentation times (raw elementary streams), where its key frames start and which
// picture a seek to each shows first, so that such a stream is timed by counting its pictures and
// can still be sought. Internal to src/video.
#pragma once

#include <cstdint>
#include <vector>

#include "video/ff_library.h"
#include "video/video_decoder.h"

namespace clipmint {

// The stream's first time stamp; 0 when it states none.
int64_t StreamStart(const AVStream& stream);

class TStreamIndex {
 public:
  struct TKeyPacket {
    int64_t picture;   // packets before it: its number in decoding order
    int64_t position;  // the byte where the key frame's packet starts
    // Pictures decoded after it but shown before it that a decoder starting at it cannot decode
    // and drops (open groups of pictures: HEVC's RASL pictures, MPEG-2's first B-frames): the
    // first picture a seek to it shows is number `picture + skipped`.
    int64_t skipped = 0;
    int64_t FirstShown() const { return picture + skipped; }
  };

  // `codec` tells how to read the packets' pictures for the open groups of pictures above.
  explicit TStreamIndex(AVCodecID codec = AV_CODEC_ID_NONE) : codec_(codec) {}

  // Takes the next packet of the video stream, in file order.
  void Add(const AVPacket& packet);
  // Ends the pass; `complete` when it reached the end of the stream.
  void Finish(bool complete, const ff::TAvApi& api, const AVStream& stream,
              const TVideoStreamInfo& rate);

  bool Built() const { return built_; }      // the pass ran to the end of the stream
  bool NoTimes() const { return noTimes_; }  // the stream has no time stamps: times count pictures
  int64_t DurationUs() const { return durationUs_; }  // end of the last picture; -1 unknown

  // The key frame to seek to in a stream without time stamps: the first at or after `timeUs`,
  // or with `backward` the last at or before it. Beyond an unfinished index the stream goes on
  // from its last known key frame. Null when there is none.
  const TKeyPacket* KeyFor(int64_t timeUs, bool backward, const TVideoStreamInfo& rate) const;

 private:
  AVCodecID codec_;
  bool built_ = false;
  bool firstPacket_ = true;
  bool countingSkipped_ = false;  // the packets since the last key frame are all dropped ones
  bool noTimes_ = false;
  bool firstPts_ = false;  // the stream's first packet has a presentation time
  int64_t pictures_ = 0;   // packets of the video stream
  int64_t endTs_ = AV_NOPTS_VALUE;
  int64_t durationUs_ = -1;
  std::vector<TKeyPacket> keys_;
};

}  // namespace clipmint
