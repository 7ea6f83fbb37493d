// Icons of the supported subset drawn by the drawing layer and by an independent renderer
// (rsvg-convert) agree within a tolerance.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "testing/test_support.h"
#include "ui/qvRender/image.h"
#include "ui/qvRender/tests/image_fixtures.h"

namespace qvr {
namespace {

// Wraps a table of SVG fragments into whole 48 by 48 documents and compares two renderings of
// each, pixel by pixel. The same text goes to a file for the command-line renderer, whose PNG is
// decoded back, and straight to Image::MakeFromSVG. Two measures then decide: how many pixels are
// far apart, and the mean difference over all channels. An icon past those limits does not end the
// loop, so the remaining icons are still drawn and measured, while a failed command, decode or
// size check ends the test.
struct Icon {
  const char* name;
  const char* body;  // inside <svg width="48" height="48" viewBox="0 0 24 24">
};

// Names must be unique and usable in file names, because they name the temporary files and the
// kept pictures. Coordinates are in the 24-unit view box. Some cases depend on overlap or
// overflow: in opacity_style the squares share 9 to 15, where group opacity must not let the lower
// one show through the upper, and nested_layers has shapes reaching past the view box.
const Icon kIcons[] = {
    {"shapes", R"~(
      <rect x="2" y="2" width="9" height="9" rx="2" fill="#e53935"/>
      <circle cx="17.5" cy="6.5" r="4.5" fill="#1e88e5" stroke="#0d47a1" stroke-width="1"/>
      <ellipse cx="6.5" cy="17.5" rx="4.5" ry="3" fill="#43a047" fill-opacity="0.6"/>
      <polygon points="13,22 17.5,13 22,22" fill="#fdd835" stroke="#000" stroke-opacity="0.5"/>
      <line x1="1" y1="12" x2="23" y2="12" stroke="#6d4c41" stroke-width="1"/>
      <polyline points="2,23 6,20 10,23" fill="none" stroke="#8e24aa" stroke-width="1.5"/>)~"},
    {"paths", R"~(
      <path d="M3 3h8v8H3z M5 5v4h4V5z" fill="#3949ab" fill-rule="evenodd"/>
      <path d="m13 11c0-4 3-8 8-8s-1 5 0 8z" fill="#00897b"/>
      <path d="M2 21Q6 13 10 21T18 21" fill="none" stroke="#f4511e" stroke-width="1.5"/>
      <path d="M14 14a4 3 0 1 0 8 0a4 3 0 0 1-8 0z" fill="#c0ca33"/>
      <path d="M19 2 l2 3 -4 0 z" fill="#5e35b1"/>)~"},
    {"transforms", R"~(
      <g transform="translate(12 12) rotate(30)">
        <rect x="-6" y="-2" width="12" height="4" fill="#d81b60"/>
        <g transform="scale(0.5)"><circle cx="0" cy="14" r="5" fill="#039be5"/></g>
      </g>
      <rect x="2" y="2" width="5" height="5" fill="#7cb342" transform="skewX(20)"/>
      <rect width="4" height="4" fill="#fb8c00" transform="matrix(1 0 0 1 18 18)"/>)~"},
    {"use_defs", R"~(
      <defs><path id="drop" d="M6 1C6 1 10 6 10 8.5a4 4 0 0 1-8 0C2 6 6 1 6 1z"/></defs>
      <use xlink:href="#drop" fill="#1565c0"/>
      <use xlink:href="#drop" x="12" fill="#c62828" opacity="0.7"/>
      <use href="#drop" y="11" x="6" fill="none" stroke="#2e7d32" stroke-width="1"/>)~"},
    {"gradients", R"~(
      <defs>
        <linearGradient id="lin" x1="0" y1="0" x2="1" y2="1">
          <stop offset="0" stop-color="#ff1744"/>
          <stop offset="0.5" stop-color="#ffea00" stop-opacity="0.8"/>
          <stop offset="100%" stop-color="#2979ff"/>
        </linearGradient>
        <linearGradient id="lin2" xlink:href="#lin" x1="0" y1="1" x2="0" y2="0"/>
        <radialGradient id="rad" cx="17" cy="17" r="6" fx="15" fy="15" gradientUnits="userSpaceOnUse">
          <stop offset="0" stop-color="#fff"/>
          <stop offset="1" stop-color="#00c853"/>
        </radialGradient>
      </defs>
      <rect x="1" y="1" width="10" height="10" fill="url(#lin)"/>
      <rect x="13" y="1" width="10" height="10" fill="url(#lin2)"/>
      <circle cx="17" cy="17" r="6" fill="url(#rad)"/>
      <rect x="1" y="13" width="10" height="10" fill="url(#lin)" transform="rotate(10 6 18)"/>)~"},
    {"opacity_style", R"~(
      <g opacity="0.5">
        <rect x="3" y="3" width="12" height="12" fill="#1a237e"/>
        <rect x="9" y="9" width="12" height="12" fill="#b71c1c"/>
      </g>
      <g style="fill: #004d40; stroke: #ff6f00; stroke-width: 1" color="#aa00ff">
        <circle cx="5" cy="19" r="3"/>
        <rect x="15" y="2" width="6" height="5" fill="currentColor"/>
      </g>)~"},
    {"nested_layers", R"~(
      <defs><circle id="dot" cx="4" cy="4" r="4" fill="#2962ff"/></defs>
      <g opacity="0.8" transform="translate(-3 2)">
        <rect x="1" y="1" width="14" height="9" fill="#d50000" stroke="#1b5e20" stroke-width="2"/>
        <g opacity="0.5" transform="rotate(20 12 12)">
          <rect x="6" y="6" width="14" height="10" fill="#ffab00"/>
          <use xlink:href="#dot" x="12" y="10" opacity="0.6"/>
        </g>
      </g>
      <g opacity="0.7"><rect x="16" y="-4" width="12" height="12" fill="#00b8d4"/></g>
      <use xlink:href="#dot" y="15" opacity="0.9"/>)~"},
};

TEST(SvgAgainstRsvg, IconsOfTheSubsetAgree) {
  // The shell returns non-zero when the command cannot be found, so an absent renderer fails the
  // test instead of passing with nothing compared.
  if (std::system("rsvg-convert --version > /dev/null 2>&1") != 0) {
    FAIL() << "rsvg-convert (librsvg2-bin) is not installed: scripts/install-deps.sh adds it";
  }
  // Declared outside the loop so that one directory serves all icons and outlives the copies made
  // from it below.
  pavoke::testing::TempDir dir;
  for (const Icon& icon : kIcons) {
    SCOPED_TRACE(icon.name);
    // The root declares the xlink prefix because several bodies use xlink:href. With 48 pixels
    // over 24 units, one unit is two pixels.
    const std::string svg =
        std::string(R"~(<svg xmlns="http://www.w3.org/2000/svg" )~"
                    R"~(xmlns:xlink="http://www.w3.org/1999/xlink" width="48" height="48" )~"
                    R"~(viewBox="0 0 24 24">)~") +
        icon.body + "</svg>";
    const auto svgFile = dir.path() / (std::string(icon.name) + ".svg");
    const auto pngFile = dir.path() / (std::string(icon.name) + ".png");
    pavoke::testing::WriteFile(svgFile, svg);
    // The single quotes keep a path with spaces as one argument.
    const std::string cmd = "rsvg-convert -o '" + pngFile.string() + "' '" + svgFile.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    int w = 0, h = 0, n = 0;
    // The final 4 asks for RGBA whatever the PNG stores, so the loop below can step four bytes a
    // pixel.
    stbi_uc* theirs = stbi_load(pngFile.string().c_str(), &w, &h, &n, 4);
    ASSERT_TRUE(theirs);
    ASSERT_EQ(w, 48);
    ASSERT_EQ(h, 48);
    // Zero width and height take the size from the document, here 48 by 48.
    const auto ours = testing::Read(Image::MakeFromSVG(svg, 0, 0));
    ASSERT_EQ(ours.w, 48);
    // Premultiplied channels: anti-aliased edges differ a little, shapes and colours must not.
    int far = 0, painted = 0;
    double total = 0;
    for (int i = 0; i < 48 * 48; ++i) {
      const uint8_t* t = theirs + i * 4;
      // Decoded bytes come as R, G, B, A and are packed as 0xAARRGGBB: 255, 0, 0, 255 becomes
      // 0xFFFF0000. The cast keeps an alpha of 128 or more from shifting into the sign bit of an
      // int.
      const uint32_t want = testing::Premul(uint32_t(t[3]) << 24 | t[0] << 16 | t[1] << 8 | t[2]);
      const uint32_t got = ours.px[i];
      int worst = 0;
      for (int s = 0; s < 32; s += 8) {
        // Both channels become int before subtracting, since an unsigned 10 - 20 would wrap round.
        const int d = std::abs(int(want >> s & 255) - int(got >> s & 255));
        worst = std::max(worst, d);
        total += d;
      }
      // A pixel counts once, by its worst channel, and a difference of exactly 64 is still near.
      far += worst > 64;
      painted += (got >> 24) != 0;
    }
    stbi_image_free(theirs);
    // Each icon covers a good part of its square: two blank pictures prove nothing.
    EXPECT_GT(painted, 48 * 48 / 5);
    std::printf("%s: %d far, mean %.2f, %d painted\n", icon.name, far, total / (48 * 48 * 4),
                painted);
    // The limits catch different faults. With 2304 pixels, at most 46 may be far: 47 pixels off by
    // 65 in one channel give a mean of only 0.33, yet fail here. Every channel off by 4 leaves no
    // pixel far, but its mean of 4 fails the next check.
    EXPECT_LE(far, 48 * 48 / 50) << "pixels far apart";
    EXPECT_LT(total / (48 * 48 * 4), 3.0) << "mean difference per channel";
    // Both pictures stay under the build's artefacts, to be looked at side by side.
    const auto artefacts = std::filesystem::path(PAVOKE_TEST_TMP) / "artefacts";
    std::filesystem::create_directories(artefacts);
    pavoke::testing::WritePng(ours.view(), artefacts / ("svg-" + std::string(icon.name) + ".png"));
    // The target names are the same on every run, and without overwrite_existing the copy would
    // throw once a picture is already there.
    std::filesystem::copy_file(pngFile, artefacts / ("svg-" + std::string(icon.name) + "-rsvg.png"),
                               std::filesystem::copy_options::overwrite_existing);
    if (HasFailure()) {
      pavoke::testing::WritePng(ours.view(), dir.path() / "ours.png");
      ADD_FAILURE() << "rsvg's picture: " << pngFile
                    << "; ours kept beside it only while the test runs";
    }
  }
}

}  // namespace
}  // namespace qvr
