// squadlanes: the game's executable. Everything but the command line lives in App.cpp.

#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/Options.h"

// A parse error goes to stderr with exit code 2 and takes precedence over help, which exits with
// 0. Both return before RunApp; otherwise its result is kept across SDL_Quit as the exit code.
int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const app::ParsedOptions parsed = app::ParseOptions(arguments);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "squadlanes: %s\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(app::UsageText().c_str(), stdout);
        return 0;
    }
    const int code = app::RunApp(parsed.options);
    SDL_Quit();
    return code;
}
