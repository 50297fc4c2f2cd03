#pragma once

// How long the status bar shows a message, in milliseconds: one song's news
// goes quickly; the end of a command stays long enough to be read.
constexpr int songMessageMs = 4000;
constexpr int summaryMessageMs = 8000;
