// What a load of the form costs in pictures: each of the five pictures is decoded once per
// load, and the 13 image controls get picture objects of their own over those pixels.
#include <benchmark/benchmark.h>

#include "assets/embedded.h"
#include "decode/gif_decoder.h"
#include "decode/icon_decoder.h"
#include "scene/art_decoding.h"

namespace {

using velquo::assets::Art;

void BM_DecodeThePicturesOfALoad(benchmark::State& state) {
    for (auto _ : state) {
        for (Art art : velquo::assets::kAllArt) {
            auto r = velquo::decode::decodeGif(velquo::assets::gif(art));
            benchmark::DoNotOptimize(r.image.argb.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * std::size(velquo::assets::kAllArt));
}
BENCHMARK(BM_DecodeThePicturesOfALoad)->Unit(benchmark::kMicrosecond);

void BM_DecodeOnePicture(benchmark::State& state) {
    const Art art = velquo::assets::kAllArt[state.range(0)];
    state.SetLabel(velquo::assets::artName(art));
    const auto bytes = velquo::assets::gif(art);
    for (auto _ : state) {
        auto r = velquo::decode::decodeGif(bytes);
        benchmark::DoNotOptimize(r.image.argb.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeOnePicture)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_DecodeTheWindowIcon(benchmark::State& state) {
    for (auto _ : state) {
        auto r = velquo::decode::decodeIcon(velquo::assets::windowIcon());
        benchmark::DoNotOptimize(r.image.argb.data());
    }
}
BENCHMARK(BM_DecodeTheWindowIcon);

// The whole scene build of a load, pictures and icon included.
void BM_BuildForm(benchmark::State& state) {
    for (auto _ : state) {
        auto form = velquo::scene::buildForm();
        benchmark::DoNotOptimize(form.get());
    }
}
BENCHMARK(BM_BuildForm)->Unit(benchmark::kMicrosecond);

}  // namespace
