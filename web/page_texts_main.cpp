// Prints what the page can show in the game's faces (page_texts.h), for the build that cuts
// the faces down to it.
#include <cstdio>

#include "web/page_texts.h"

int main() {
    std::puts(velquo::web::pageTextsJson().c_str());
    return 0;
}
