// The images of the address tree (bitmap 151: closed and open, enabled and disabled) and of the
// file list (bitmap 152: one per display class of a record), as XPM strips of 16-pixel images.
// clang-format off
#include "ui/viewimages.h"

namespace view_images
{

// In the first string, "64 16 6 1" gives the width, the height, the number of colours and the
// characters per pixel. Six colour lines follow, then 16 rows of 64 characters. 64 / 16 makes four
// images, and image n takes columns 16n to 16n + 15, so the third one (n = 2) starts at column 32.
// The rows must keep exactly this length and number, or the strip no longer matches its header.
// The disabled pair repeats the enabled pair's shapes with G and g in place of Y and y; a change
// to one shape belongs in both. "None" leaves the background showing through.
const char* const kTreeImages[] = {
    "64 16 6 1",
    ". c None",
    "G c #C0C0C0",
    "Y c #F0D060",
    "g c #808080",
    "k c #202020",
    "y c #C09020",
    "................................................................",
    "................................................................",
    "................................................................",
    "..kkkkk...........kkkkk...........kkkkk...........kkkkk.........",
    ".kYYYYYkkkkkkkk..kkkkkkkkkkkk....kGGGGGkkkkkkkk..kkkkkkkkkkkk...",
    ".kyyyyyyyyyyyyk..kyyyyyyyyyyk....kggggggggggggk..kggggggggggk...",
    ".kYYYYYYYYYYYYk..kyyyyyyyyyyk....kGGGGGGGGGGGGk..kggggggggggk...",
    ".kYYYYYYYYYYYYk..kykkkkkkkkkkkk..kGGGGGGGGGGGGk..kgkkkkkkkkkkkk.",
    ".kYYYYYYYYYYYYk..kyyYYYYYYYYYYk..kGGGGGGGGGGGGk..kggGGGGGGGGGGk.",
    ".kYYYYYYYYYYYYk..kyyYYYYYYYYYk...kGGGGGGGGGGGGk..kggGGGGGGGGGk..",
    ".kYYYYYYYYYYYYk..kyYYYYYYYYYYk...kGGGGGGGGGGGGk..kgGGGGGGGGGGk..",
    ".kYYYYYYYYYYYYk..kyYYYYYYYYYkYY..kGGGGGGGGGGGGk..kgGGGGGGGGGkGG.",
    ".kYYYYYYYYYYYYk..kYYYYYYYYYYkYY..kGGGGGGGGGGGGk..kGGGGGGGGGGkGG.",
    ".kkkkkkkkkkkkkk..kkkkkkkkkkkYYY..kkkkkkkkkkkkkk..kkkkkkkkkkkGGG.",
    "................................................................",
    "................................................................",
};

// The layout is that of the strip above, here with 12 colour lines and 208 / 16 = 13 images. The
// display class is the position: class 3 takes columns 48 to 63, and class 12 the last ones, 192
// to 207. Images must therefore not be reordered or dropped; 0, 9 and 12 are the same plain page,
// yet each needs its own place. Appending an image means 16 more characters in each of the 16 rows
// and a width of 224 in the header, and a new colour needs its own line and a higher third number.
const char* const kFileImages[] = {
    "208 16 12 1",
    ". c None",
    "B c #80A8E0",
    "G c #C0C0C0",
    "Y c #F0D060",
    "b c #2050B0",
    "c c #40A0C0",
    "e c #30A050",
    "g c #808080",
    "k c #202020",
    "o c #C08040",
    "w c #FFFFFF",
    "y c #C09020",
    "................................................................................................................................................................................................................",
    "...kkkkkkwwww......kkkkkkwwww......kkkkkkwwww..........................................kkkkkk......................................................kkkkkkwwww......................................kkkkkkwwww...",
    "...kwwwwkk..w......kwwwwkk..w......kwwwwkk..w....kkkkkkkkkkkkkk..kkkkkkkkkkkkkk.......kkkkkkk....kkkkkkkkkkkkkk..kkkkkkkkkkkkkk....................kwwwwkk..w......................................kwwwwkk..w...",
    "...kwwwwkwk.w......kwwwwkwk.w......kwwwwkwk.w....kBBBBBBBByyyBk..kccccccccyyyck.......k.....k....kwggggggggggwk..kbbbbbbbbbbbbk...kkkkkykkkkkk.....kwwwwkwk.w.....kkkkk...........kkkkk............kwwwwkwk.w...",
    "...kwwwwkkkkw......kwwwwkkkkw......kwwwwkkkkw....kBBBBBBBByyyBk..kccccccccyyyck.......k.....k....kggkkkkkkkkggk..kbbbbbbbbbbbbk...kooookyooook.....kwwwwkkkkw....kYYYYYkkkkkkkk..kGGGGGkkkkkkkk....kwwwwkkkkw...",
    "...kwwwwwwwwk......kwwwwwwwwk......kwwwwwwwwk....kBBBBBBBBBBBBk..kcccccccccccck.......k.....k....kggkcccccckggk..kwwwwwwwwwwwwk...kooooykooook.....kwwwwwwwwk....kyyyyyyyyyyyyk..kggggggggggggk....kwwwwwwwwk...",
    "...kwwwwwwwwk......kwwwwwwwwk......kwggggggwk....kBBBBkBBBkBBBk..kcccckccckccck.......k.....k....kwgkcccccckgwk..kwwwwwwwwwwwwk...kkkkkkykkkkk.....kwwwwwwwwk....kYYYkkkkkkkYYk..kGGGkkkkkkkGGk....kwwwwwwwwk...",
    "...kwwwwwwwwk......kwwbbbbwwk......kwwwwwwwwk....kBBBkBkBkBkBBk..kccckckckckcck.......k.....k....kggkcccccckggk..kwwggggwggggwk...kooooykooook.....kwwwwwwwwk....kYYYkwwwwwkYYk..kGGGkGGGGGkGGk....kwwwwwwwwk...",
    "...kwwwwwwwwk......kwbBbBBbwk......kwggggggwk....kBBkBBBkBBBkBk..kcckccckccckck.......k.....k....kggkcccccckggk..kwwggggwggggwk...kooookyooook.....kwwwwwwwwk....kYYYkwbbbwkYYk..kGGGkGgggGkGGk....kwwwwwwwwk...",
    "...kwwwwwwwwk......kwbbbbbbwk......kwwwwwwwwk....keeeeeeeeeeeek..kooooooooooook.......k.....k....kwgkcccccckgwk..kwwggggwggggwk...kooooykooook.....kwwwwwwwwk....kYYYkwwwwwkYYk..kGGGkGGGGGkGGk....kwwwwwwwwk...",
    "...kwwwwwwwwk......kwbBbBBbwk......kwggggggwk....keeeeeeeeeeeek..kooooooooooook.......k..bbbb....kggkcccccckggk..kwwggggwggggwk...kooookyooook.....kwwwwwwwwk....kYYYkwbbbbkYYk..kGGGkGggggkGGk....kwwwwwwwwk...",
    "...kwwwwwwwwk......kwbBbBBbwk......kwwwwwwwwk....keeeeeeeeeeeek..kooooooooooook....bbbb..bbbb....kggkkkkkkkkggk..kwwwwwwwwwwwwk...kooooykooook.....kwwwwwwwwk....kYYYkwwwwwkYYk..kGGGkGGGGGkGGk....kwwwwwwwwk...",
    "...kwwwwwwwwk......kwwbbbbwwk......kwggggggwk....keeeeeeeeeeeek..kooooooooooook....bbbb..bbbb....kwggggggggggwk..kwwwwwwwwwwwwk...kooookyooook.....kwwwwwwwwk....kYYYkwwwwwkYYk..kGGGkGGGGGkGGk....kwwwwwwwwk...",
    "...kwwwwwwwwk......kwwwwwwwwk......kwwwwwwwwk....kkkkkkkkkkkkkk..kkkkkkkkkkkkkk....bbbb..........kkkkkkkkkkkkkk..kkkkkkkkkkkkkk...kkkkkykkkkkk.....kwwwwwwwwk....kkkkkkkkkkkkkk..kkkkkkkkkkkkkk....kwwwwwwwwk...",
    "...kkkkkkkkkk......kkkkkkkkkk......kkkkkkkkkk......................................................................................................kkkkkkkkkk......................................kkkkkkkkkk...",
    "................................................................................................................................................................................................................",
};

} // namespace view_images
// clang-format on
