/*
 * Scans raw JSON text once, without recursion or building a tree, and refuses it when it is too
 * long or nests too deep. It does not check that the text is valid JSON: bracket kinds are not
 * matched, and a surplus closing bracket is ignored.
 */
#include "sdk/appservices/JsonLimits.h"

namespace sdk::appservices {

bool JsonWithinLimits(std::string_view text, std::string* why, std::size_t maxBytes, int maxDepth)
{
    auto fail = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    if (text.size() > maxBytes)
        return fail("the text has " + std::to_string(text.size()) + " bytes, more than " + std::to_string(maxBytes));
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            // An escape covers exactly one character, so \" does not end the string, while in \\"
            // the quote does.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With maxDepth 2, "[[1]]" passes and "[[[" fails at the third bracket.
            if (++depth > maxDepth) return fail("the text nests deeper than " + std::to_string(maxDepth) + " levels");
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

} // namespace sdk::appservices
