/*
 * Checks how long pictures live and who shares them. A control holds a shared reference to a
 * Picture, and a Picture refers to a decoded image that other Pictures may use as well. Handles
 * tell live Picture objects apart, and liveCount() shows when they are created and freed; the
 * tests compare it with an earlier reading, not with a fixed total.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "scene/art_decoding.h"

namespace velquo::scene {
namespace {

TEST(Picture, EveryImageHoldsAPictureOfItsOwnAtLoad) {
    auto form = buildForm();
    std::set<std::int32_t> handles;
    int images = 0;
    for (const Control& c : form->controls()) {
        if (c.kind != Kind::Image)
            continue;
        ++images;
        // Stops the test on an empty picture, which the next line would dereference.
        ASSERT_TRUE(c.picture) << c.displayName();
        EXPECT_TRUE(handles.insert(c.picture->handle()).second) << c.displayName();
    }
    EXPECT_EQ(images, 13);
    // The icon is a fourteenth picture, held by the form itself and not by a control.
    EXPECT_FALSE(handles.contains(form->icon->handle()));
    for (int k = 0; k < 7; ++k) {
        EXPECT_FALSE(samePicture((*form)("Hero").picture, (*form)("Kya", k).picture)) << k;
    }
}

TEST(Picture, AssignmentSharesTheObjectAndReleasesTheOldOne) {
    auto form = buildForm();
    Control& hero = (*form)("Hero");
    const Control& face = (*form)("Kya", 2);
    const std::size_t live = Picture::liveCount();
    // A weak reference watches the old picture without keeping it alive; a shared one would make
    // both checks after the assignment fail.
    std::weak_ptr<const Picture> old = hero.picture;
    hero.picture = face.picture;
    EXPECT_EQ(hero.picture->handle(), face.picture->handle());
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(Picture::liveCount(), live - 1);
    // The new picture does not resize the control.
    EXPECT_EQ(hero.width, 1095);
    EXPECT_EQ(hero.height, 1125);
}

TEST(Picture, AReloadBuildsNewObjectsAndUnloadFreesThemAll) {
    const std::size_t before = Picture::liveCount();
    std::int32_t firstHero = 0;
    {
        auto first = buildForm();
        firstHero = (*first)("Hero").picture->handle();
        auto second = buildForm();
        EXPECT_NE((*second)("Hero").picture->handle(), firstHero);
        // Two forms with 13 images and an icon each, all alive at once.
        EXPECT_EQ(Picture::liveCount(), before + 2 * 14);
    }
    EXPECT_EQ(Picture::liveCount(), before);
}

TEST(Picture, LoadsBuiltFromOneDecodingShareItsPixelsButNoPictureObject) {
    const DecodedArt art = decodeArt();
    auto first = buildForm(art);
    auto second = buildForm(art);
    const PictureRef& a = (*first)("Hero").picture;
    const PictureRef& b = (*second)("Hero").picture;
    EXPECT_FALSE(samePicture(a, b));
    // Equal addresses mean one image in memory, not two equal copies.
    EXPECT_EQ(&a->image(), &b->image());
    EXPECT_EQ(&a->image(), art.pictures[static_cast<std::size_t>(assets::Art::FaceGotIt)].get());
    EXPECT_EQ(&first->icon->image(), art.icon.get());
    EXPECT_EQ(first->icon->width(), 32);
}

// A picture that does not decode leaves its control empty, and the loader keeps the
// decoder's word for it; the built-in pictures all decode.
TEST(Picture, APictureThatDoesNotDecodeIsEmptyAndItsMessageKept) {
    EXPECT_EQ(decodeArt().failures, std::vector<std::string>{});
    const DecodedArt art = decodeArt([](std::span<const std::uint8_t> bytes) {
        // Picks out one picture by the address of its bytes, so the others still go through the
        // real decoder.
        if (bytes.data() == assets::gif(assets::Art::FinLarge).data())
            return decode::DecodeResult::failure("frame lies outside the image");
        return decode::decodeGif(bytes);
    });
    EXPECT_EQ(art.failures, std::vector<std::string>{"FinLarge: frame lies outside the image"});
    // A failed picture still has an image object, an empty one, so its pointer can be
    // dereferenced.
    EXPECT_TRUE(art.pictures[static_cast<std::size_t>(assets::Art::FinLarge)]->empty());
    EXPECT_FALSE(art.pictures[static_cast<std::size_t>(assets::Art::FinSmall)]->empty());
}

TEST(Picture, HandlesStayUniqueAmongLivePictures) {
    std::vector<std::shared_ptr<Picture>> pictures;
    std::set<std::int32_t> handles;
    for (int i = 0; i < 1000; ++i) {
        pictures.push_back(std::make_shared<Picture>(decode::Image{}));
        // Drops the oldest picture on every third round, starting with the one just added at i =
        // 0. Creation and release alternate, and 1000 - 334 = 666 pictures remain.
        if (i % 3 == 0)
            pictures.erase(pictures.begin());
    }
    // Only survivors are compared, so a handle may be used again once its picture is gone.
    for (const auto& p : pictures) EXPECT_TRUE(handles.insert(p->handle()).second);
}

}  // namespace
}  // namespace velquo::scene
