/*
 * Holds the program-wide message texts, builds the built-in English set through the kMessageKeys
 * member pointers, and composes the video size label.
 */
#include "settings/message_texts.h"

namespace clipmint {

TMessageTexts MessageTexts;

TMessageTexts BuiltInMessageTexts() {
  TMessageTexts texts;
  for (const TMessageKey& key : kMessageKeys) texts.*key.Field = QString::fromUtf8(key.BuiltIn);
  return texts;
}

QString VideoSizeText(const TMessageTexts& texts, int videoWidth, int videoHeight) {
  // Only the width decides whether the size is known; with the built-in texts, 640 by 480 gives
  // "Frame Width: 640      Frame Height: 480".
  const bool known = videoWidth > 0;
  const QString width = known ? QString::number(videoWidth) : texts.MS_NAStr;
  const QString height = known ? QString::number(videoHeight) : texts.MS_NAStr;
  return texts.MS_VideoWidth + QStringLiteral(": ") + width + QStringLiteral("      ") +
         texts.MS_VideoHeight + QStringLiteral(": ") + height;
}

}  // namespace clipmint
