#include "assets/embedded.h"

#include <cstddef>

namespace velquo::assets {
namespace data {
extern const std::uint8_t kFaceNoWay_gif[];
extern const std::size_t kFaceNoWay_gif_size;
extern const std::uint8_t kFaceTry_gif[];
extern const std::size_t kFaceTry_gif_size;
extern const std::uint8_t kFaceGotIt_gif[];
extern const std::size_t kFaceGotIt_gif_size;
extern const std::uint8_t kFinSmall_gif[];
extern const std::size_t kFinSmall_gif_size;
extern const std::uint8_t kFinLarge_gif[];
extern const std::size_t kFinLarge_gif_size;
extern const std::uint8_t kvelquo_ico[];
extern const std::size_t kvelquo_ico_size;
}  // namespace data

const char* artName(Art art) {
    switch (art) {
        case Art::FaceNoWay:
            return "FaceNoWay";
        case Art::FaceTry:
            return "FaceTry";
        case Art::FaceGotIt:
            return "FaceGotIt";
        case Art::FinSmall:
            return "FinSmall";
        case Art::FinLarge:
            return "FinLarge";
    }
    return "?";
}

std::span<const std::uint8_t> gif(Art art) {
    using namespace data;
    switch (art) {
        case Art::FaceNoWay:
            return {kFaceNoWay_gif, kFaceNoWay_gif_size};
        case Art::FaceTry:
            return {kFaceTry_gif, kFaceTry_gif_size};
        case Art::FaceGotIt:
            return {kFaceGotIt_gif, kFaceGotIt_gif_size};
        case Art::FinSmall:
            return {kFinSmall_gif, kFinSmall_gif_size};
        case Art::FinLarge:
            return {kFinLarge_gif, kFinLarge_gif_size};
    }
    return {};
}

std::span<const std::uint8_t> windowIcon() {
    return {data::kvelquo_ico, data::kvelquo_ico_size};
}

}  // namespace velquo::assets
