// Presence: how the program knows that one of its pages is still there. A page holds a /api/live
// stream open for as long as it is shown (even while its script is frozen by a print dialog), and
// every guarded request counts as a sign of life; the idle watchdog ends the program only when
// neither has been seen for the idle limit.
#pragma once
#include "app.h"

// How long the pages may be silent before the program ends: 45 s. Tests may shorten it with the
// environment variable RIDDLEHALL_IDLE_SECONDS (whole seconds, 1 to 45); nothing else changes it.
Clock::duration idleLimit();
// How often an open presence stream gets its line feed: 10 s. Tests may shorten it with
// RIDDLEHALL_LIVE_SECONDS (whole seconds, 1 to 10).
Clock::duration presencePeriod();
// How often the watchdog looks: 5 s, shorter when a test shortened the idle limit.
Clock::duration watchdogPeriod();

// A presence stream has begun / has ended (its connection closed). The end counts as the page's
// last sign of life, so the idle limit runs from the moment the last window went.
void presenceOpened(App &app);
void presenceClosed(App &app);

// A request went to the workers / its answer is ready. While any is taken and not answered, the
// program does not end (a save queued behind others is applied and answered first).
void requestTaken(App &app);
void requestAnswered(App &app);

// Whether the pages have been silent for longer than the idle limit at `now`: no presence stream
// open, no request being answered, and no guarded request since.
bool pagesSilent(App &app, Clock::time_point now);
