#pragma once

#include <string>

namespace velquo::web {

// What the page can show in the game's own faces, as JSON:
//
//   {"name": <the form's caption>, "background": "#rrggbb",
//    "families": {"gothic": <the face's name>, "pop": <the face's name>},
//    "faces": {"gothic": [<text>, ...], "pop": [<text>, ...]}}
//
// every caption of the form under the face it is drawn in (the layout's two: gothic for
// ＭＳ Ｐゴシック, pop for HG創英角ﾎﾟｯﾌﾟ体), and the result words, which the page tells in the
// gothic face. The build cuts each face down to these characters, declares it to the page's
// style sheet under the name the layout gives it, and names the installed page after the
// form; the page's tests check that every character has its glyph.
std::string pageTextsJson();

}  // namespace velquo::web
