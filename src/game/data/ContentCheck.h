// ContentCheck: what the game needs on disk before it may start: the built-in resources, the content
// package and the five data tables, each readable and holding records. A start without them would run
// with empty tables, where every battle is a free win that gets saved. Not a loader: the loading page
// loads the content itself once the start goes on.
#pragma once

#include <optional>
#include <string>

// Nothing when the content is whole; otherwise one line saying what is missing or damaged.
// Leaves the package mounted when it opened.
std::optional<std::string> CheckGameContent();
