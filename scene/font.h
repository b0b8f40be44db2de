#pragma once

#include <string>

namespace velquo::scene {

inline constexpr int kWeightNormal = 400;
inline constexpr int kWeightBold = 700;
inline constexpr int kCharsetJapanese = 128;

struct Font {
    std::string face;  // UTF-8
    float points = 0;
    int weight = kWeightNormal;
    int charset = kCharsetJapanese;

    bool operator==(const Font&) const = default;
};

// The two faces the layout names, spelled exactly as the layout stores them.
inline const char* const kGothicFace = "ＭＳ Ｐゴシック";
inline const char* const kPopFace = "HG創英角ﾎﾟｯﾌﾟ体";

}  // namespace velquo::scene
