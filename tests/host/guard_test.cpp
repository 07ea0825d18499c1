// The token, the Host check, the request guard, the error replies and the page routes.
#include <set>

#include "support.h"

using namespace hosttest;

// Twenty tokens go into a set, which drops duplicates, so a final size of 20 means that no two
// were equal.
TEST(Token, IsFortyEightLowercaseHexDigitsAndFreshEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    const std::string t = newToken();
    EXPECT_EQ(t.size(), 48u);
    EXPECT_EQ(t.find_first_not_of("0123456789abcdef"), std::string::npos) << t;
    seen.insert(t);
  }
  EXPECT_EQ(seen.size(), 20u);
}

TEST(Token, ComparisonNeedsEqualLengthAndEqualBytes) {
  const std::string token = newToken();
  std::string lastDiffers = token;
  // Swaps the last character for another hex digit, so the length and the first 47 characters
  // still match and the difference is found at the very end.
  lastDiffers.back() = lastDiffers.back() == '0' ? '1' : '0';
  std::string upper = token;
  // toupper is undefined for negative values, and char may be signed, so the character goes
  // through unsigned char.
  for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(sameToken(token, token));
  EXPECT_FALSE(sameToken(lastDiffers, token));
  EXPECT_FALSE(sameToken(token.substr(0, 47), token));
  EXPECT_FALSE(sameToken(token + "0", token));
  EXPECT_FALSE(sameToken("", token));
  // A token made up of digits alone has no upper-case form that differs. The comparison would then
  // be with the token itself, so it is skipped.
  if (upper != token) {
    EXPECT_FALSE(sameToken(upper, token));
  }
}

// Case is ignored, but otherwise the whole text must match, port included. The refused rows each
// miss by a little: text after the port, one digit more, a space at either end, or the right name
// with no port.
TEST(HostCheck, OnlyOurOwnAddressWithItsPort) {
  const struct {
    const char *host;
    bool allowed;
  } cases[] = {
      {"127.0.0.1:47823", true},
      {"localhost:47823", true},
      {"LOCALHOST:47823", true},
      {"evil.com", false},
      {"evil.com:47823", false},
      {"127.0.0.1:47823.evil.com", false},
      {"localhost:47823.evil.com", false},
      {"127.0.0.1.evil.com:47823", false},
      {"127.0.0.1", false},
      {"localhost", false},
      {"[::1]:47823", false},
      {"", false},
      {"127.0.0.1:80", false},
      {"127.0.0.1:478230", false},
      {" 127.0.0.1:47823", false},
      {"127.0.0.1:47823 ", false},
      {"0.0.0.0:47823", false},
  };
  for (const auto &c : cases) EXPECT_EQ(hostAllowed(c.host), c.allowed) << '"' << c.host << '"';
}

// The first rows fix the order: a GET without a token gets 403, not 405, so a caller without the
// token learns nothing about methods. A wrong host gets 403 even with the right token. Method
// names are case-sensitive, so "post" is refused with 405. An unknown API path is reported as 404
// once the token, host and method have passed.
TEST(Guard, AnswersInTheFixedOrder) {
  auto app = makeApp(false);
  const std::string t = app->token;
  std::string lastDiffers = t;
  // The replacement is again a hex digit, so the token still looks well formed and fails by its
  // value alone.
  lastDiffers.back() = lastDiffers.back() == 'f' ? 'e' : 'f';
  const struct {
    const char *what;
    std::string method, path, token, host;
    int status;
    std::string body;
  } cases[] = {
      {"no token, GET: the token is tested first", "GET", "/api/state", "", "127.0.0.1:47823", 403, "forbidden\n"},
      {"no token, DELETE", "DELETE", "/api/draft", "", "127.0.0.1:47823", 403, "forbidden\n"},
      {"right token, GET", "GET", "/api/state", t, "127.0.0.1:47823", 405, "method\n"},
      {"right token, HEAD", "HEAD", "/api/ping", t, "127.0.0.1:47823", 405, "method\n"},
      {"right token, lower-case post", "post", "/api/ping", t, "127.0.0.1:47823", 405, "method\n"},
      {"last character differs", "POST", "/api/ping", lastDiffers, "127.0.0.1:47823", 403, "forbidden\n"},
      {"47 characters", "POST", "/api/ping", t.substr(0, 47), "127.0.0.1:47823", 403, "forbidden\n"},
      {"49 characters", "POST", "/api/ping", t + "a", "127.0.0.1:47823", 403, "forbidden\n"},
      {"right token, foreign host", "POST", "/api/ping", t, "evil.com:47823", 403, "forbidden\n"},
      {"right token, no host", "POST", "/api/ping", t, "", 403, "forbidden\n"},
      {"right token", "POST", "/api/ping", t, "127.0.0.1:47823", 200, "true\n"},
      {"right token, localhost", "POST", "/api/ping", t, "localhost:47823", 200, "true\n"},
      {"unknown API path", "POST", "/api/nothing", t, "127.0.0.1:47823", 404, "404 page not found\n"},
      {"trailing slash", "POST", "/api/ping/", t, "127.0.0.1:47823", 404, "404 page not found\n"},
      {"favicon", "GET", "/favicon.ico", "", "127.0.0.1:47823", 404, "404 page not found\n"},
      {"editor page from a foreign host", "GET", "/", "", "evil.com", 403, "forbidden\n"},
  };
  for (const auto &c : cases) {
    Request req = request(c.method, c.path, c.token);
    req.host = c.host;
    const Response res = dispatch(*app, req);
    EXPECT_EQ(res.status, c.status) << c.what;
    EXPECT_EQ(res.body, c.body) << c.what;
    // The server reads a body for exactly the API requests that get past the guard.
    const bool pastGuard = c.path.rfind("/api/", 0) == 0 && c.status != 403 && c.status != 405;
    // An unknown API path such as /api/nothing passes the guard and has its body read, although
    // the answer is 404. The favicon also gets 404 but lies outside /api/, so its body is not
    // read.
    EXPECT_EQ(readsBody(*app, req), pastGuard) << c.what;
  }
}

TEST(Guard, ErrorRepliesHaveTheirExactForm) {
  auto app = makeApp(false);
  expectError(dispatch(*app, request("POST", "/api/state", "")), 403, "forbidden");
  expectError(dispatch(*app, request("GET", "/api/state", app->token)), 405, "method");
  expectError(dispatch(*app, request("GET", "/favicon.ico", "")), 404, "404 page not found");
  // A handler's error: 400 with its Hebrew message, and nothing of a half-written reply.
  expectError(post(*app, "/api/rooms/get", R"({"id":"0123456789abcdef"})"), 400, "החדר לא נמצא");
  expectError(post(*app, "/api/print", "not json"), 400, "החדר לא תקין");
}

// Handler errors carry a header that separates a sentence written for the user from an internal
// one such as "forbidden". A refused path in /api/open is a handler's error with status 400,
// unlike the guard's own 403, which has no such header; neither has a success.
TEST(Guard, AHandlersErrorSaysWhetherItIsForTheUser) {
  auto app = makeApp(false);
  const struct {
    const char *what;
    Response res;
    int status;
    std::string kind;
  } cases[] = {
      {"a room that is not there", post(*app, "/api/rooms/get", R"({"id":"0123456789abcdef"})"), 400, "user"},
      {"a kit that is no JSON", post(*app, "/api/print", "not json"), 400, "user"},
      {"a path outside the output folder", post(*app, "/api/open", R"({"path":"/etc"})"), 400, "internal"},
      {"a success", post(*app, "/api/ping"), 200, ""},
      {"the guard's own refusal", dispatch(*app, request("POST", "/api/state", "")), 403, ""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.res.status, c.status) << c.what;
    EXPECT_EQ(header(c.res, "X-Error-Kind"), c.kind) << c.what;
  }
}

TEST(Guard, SuccessRepliesAreJsonWithALineFeed) {
  auto app = makeApp(false);
  const Response res = post(*app, "/api/ping");
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.contentType, "application/json");
  EXPECT_EQ(res.body, "true\n");
}

TEST(Guard, ThePresenceStreamIsGuardedLikeEveryRoute) {
  auto app = makeApp(false);
  // Passed: an endless plain-text reply that the server holds open; the route itself writes no body.
  const Response live = post(*app, "/api/live", "{}");
  // The presence flag is what tells the server to hold this reply open; dispatch itself returns at
  // once with an empty body.
  EXPECT_EQ(live.status, 200);
  EXPECT_TRUE(live.presence);
  EXPECT_EQ(live.contentType, "text/plain; charset=utf-8");
  EXPECT_EQ(live.body, "");
  // Refused: an ordinary error reply, never a stream.
  Request foreign = request("POST", "/api/live", app->token);
  foreign.host = "evil.com:47823";
  // One request for each ground of refusal: no token, a wrong method, and a foreign host with the
  // right token.
  for (const auto &[req, status] : {std::pair{request("POST", "/api/live", ""), 403},
                                    std::pair{request("GET", "/api/live", app->token), 405}, std::pair{foreign, 403}}) {
    const Response res = dispatch(*app, req);
    EXPECT_EQ(res.status, status) << req.method << " " << req.host;
    EXPECT_FALSE(res.presence);
  }
  EXPECT_FALSE(post(*app, "/api/ping").presence);
}

TEST(Guard, OnlyAPassedGuardRefreshesThePing) {
  auto app = makeApp(false);
  // Forty seconds back leaves a clear gap, so a refreshed ping is later than this however coarse
  // the clock is.
  const auto old = Clock::now() - std::chrono::seconds(40);
  // Sets the ping back before each request, so the checks do not depend on one another or on their
  // order.
  const auto pingAfter = [&](const Request &req) {
    app->ping = old;
    (void)dispatch(*app, req);
    return app->ping;
  };
  EXPECT_EQ(pingAfter(request("POST", "/api/ping", "")), old);
  EXPECT_EQ(pingAfter(request("GET", "/api/ping", app->token)), old);
  Request print = request("GET", "/print", "");
  print.query["k"] = app->token;
  // This request carries the right k and would be let through as a page; even so it leaves the
  // ping alone, because the API guard is what refreshes it.
  EXPECT_EQ(pingAfter(print), old) << "page loads do not count as a sign of life";
  EXPECT_EQ(pingAfter(request("GET", "/", "")), old);
  EXPECT_GT(pingAfter(request("POST", "/api/ping", app->token)), old);
  // A handler that fails still ran behind a passed guard.
  EXPECT_GT(pingAfter(request("POST", "/api/rooms/get", app->token, "{}")), old);
}

// The editor page needs no token in the request, since it is the page that hands the token to its
// own script. It answers alike to GET, POST and HEAD, and is marked no-store so that a browser
// does not keep a copy holding the token.
TEST(Pages, EditorPageIsFilledOnceWithEverything) {
  auto app = makeApp();
  for (const std::string method : {"GET", "POST", "HEAD"}) {
    const Response res = dispatch(*app, request(method, "/", ""));
    EXPECT_EQ(res.status, 200) << method;
    EXPECT_EQ(res.contentType, "text/html; charset=utf-8");
    EXPECT_EQ(header(res, "Cache-Control"), "no-store");
    EXPECT_EQ(header(res, "X-Frame-Options"), "SAMEORIGIN");
  }
  const std::string &editor = app->pages.editor;
  EXPECT_NE(editor.find("const TOKEN = \"" + app->token + "\""), std::string::npos);
  for (const char *placeholder : {"__TOKEN__", "__KITCSS__", "__ENGINE__", "__ART__", "__RENDER__", "__EMBLEM__",
                                  "__LOGO__", "__TITLE__", "__VERSION__"})
    EXPECT_EQ(editor.find(placeholder), std::string::npos) << placeholder;
  EXPECT_NE(editor.find("data:image/png;base64,iVBORw0KGgo"), std::string::npos);
  EXPECT_NE(editor.find("data:image/webp;base64,UklGR"), std::string::npos);

  // The print and game pages keep their per-request placeholders, exactly once each.
  const auto count = [](const std::string &text, const std::string &what) {
    // Searching on from at + 1 counts each occurrence, so the checks below can tell one
    // placeholder from two. These three are filled when a page is requested, whereas the editor's
    // were filled when the app was made.
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(app->pages.print, "__KIT__"), 1u);
  EXPECT_EQ(count(app->pages.game, "__GAME__"), 1u);
  EXPECT_EQ(count(app->pages.game, "__LIVE__"), 1u);
  // The credit sits in the page as a script string with its inner quotes escaped, already in place
  // of its own placeholder before any request comes in.
  const std::string credit = "\"חדר הבריחה נוצר בחינם בתוכנה של \\\"Orvalim\\\" · ";
  EXPECT_NE(app->pages.print.find(credit), std::string::npos);
  EXPECT_EQ(app->pages.print.find("__CREDITJSON__"), std::string::npos);
}

TEST(Pages, PrintAndPlayNeedKAndAStoredValue) {
  auto app = makeApp();
  // Nothing stored: 404 even with the right k.
  expectError(pageOf(*app, "/print"), 404, "404 page not found");
  expectError(pageOf(*app, "/play"), 404, "404 page not found");

  // Both values are stored first, so the refusals below can only come from k and not from the 404
  // for an empty store.
  ASSERT_EQ(post(*app, "/api/print", kitRequest(kit())).status, 200);
  ASSERT_EQ(post(*app, "/api/play", kitRequest(kit())).status, 200);
  std::string wrong = app->token;
  wrong.back() = wrong.back() == '0' ? '1' : '0';
  // A person looks at these: the refusal is a small Hebrew page, still with status 403.
  const auto refused = [](const Response &res) {
    EXPECT_EQ(res.status, 403);
    EXPECT_EQ(res.contentType, "text/html; charset=utf-8");
    EXPECT_NE(res.body.find("<h1>התוכנה נסגרה</h1>"), std::string::npos);
  };
  for (const std::string path : {"/print", "/play"}) {
    // The token travels in the query because a browser opening a page by its address sends no
    // custom header. The same request object is reused below, and each new k replaces the one
    // before.
    Request req = request("GET", path, app->token); // the header does not count here, only k
    refused(dispatch(*app, req));
    req.query["k"] = wrong;
    refused(dispatch(*app, req));
    req.query["k"] = app->token.substr(0, 47);
    refused(dispatch(*app, req));
    req.query["k"] = app->token;
    // Unlike the API routes, the page routes have no rule about methods, so a POST with the right
    // k is answered like a GET.
    req.method = "POST";
    EXPECT_EQ(dispatch(*app, req).status, 200) << path << " answers any method";
  }
}

// There is a single stored kit and each print request replaces it. The page is built from the
// store at the time it is loaded, so the second title appears and the first is gone.
TEST(Pages, PrintShowsTheKitStoredLast) {
  auto app = makeApp();
  ordered_json first = kit(), second = kit();
  first["title"] = "כותרת שנשלחה קודם"; // a text that no script of the page holds
  second["title"] = "השני";
  ASSERT_EQ(post(*app, "/api/print", kitRequest(first)).status, 200);
  ASSERT_EQ(post(*app, "/api/print", kitRequest(second)).status, 200);
  const Response res = pageOf(*app, "/print");
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(header(res, "Cache-Control"), "no-store");
  EXPECT_EQ(res.body.find("__KIT__"), std::string::npos);
  EXPECT_NE(res.body.find("\"title\":\"השני\""), std::string::npos);
  EXPECT_EQ(res.body.find("כותרת שנשלחה קודם"), std::string::npos);
  // The kit goes into the page exactly as stored, because it was made page-safe when it was
  // stored.
  EXPECT_NE(res.body.find(app->kit), std::string::npos);
}

// The route fills the game, marks the page live with "1" and leaves the token in it. An exported
// game file differs in the last two: both are empty there.
TEST(Pages, PlayFillsTheGameAndMarksThePageLive) {
  auto app = makeApp();
  ASSERT_EQ(post(*app, "/api/play", kitRequest(kit(), ordered_json{{"title", "המשחק"}, {"x", 1}})).status, 200);
  const Response res = pageOf(*app, "/play");
  EXPECT_EQ(res.status, 200);
  EXPECT_NE(res.body.find("const GAME = {\"title\":\"המשחק\",\"x\":1};"), std::string::npos);
  EXPECT_NE(res.body.find("const LIVE = \"1\" !== \"\";"), std::string::npos);
  EXPECT_NE(res.body.find("const TOKEN = \"" + app->token + "\""), std::string::npos);
}

// Filling one placeholder after another over the whole page would also change the titles: once the
// game stood in the page, the "__LIVE__" inside its title would be found by the next replacement.
// The expected text has the title untouched and the page's own LIVE set to "1". The members come
// out sorted, stations before title, although the request has them the other way round.
TEST(Pages, OrganizerTextCannotTakeThePlaceOfAPlaceholder) {
  // Titles are the organizer's own words; one that reads like a placeholder stays as written, and
  // the page's own placeholder is the one that is filled.
  auto app = makeApp();
  const ordered_json g{{"title", "__LIVE__ __GAME__ __KIT__"}, {"stations", ordered_json::array()}};
  ordered_json k = kit();
  k["title"] = "__KIT__ __LIVE__";
  ASSERT_EQ(post(*app, "/api/play", kitRequest(k, g)).status, 200);
  ASSERT_EQ(post(*app, "/api/print", kitRequest(k, g)).status, 200);
  const std::string play = pageOf(*app, "/play").body;
  EXPECT_NE(play.find("const GAME = {\"stations\":[],\"title\":\"__LIVE__ __GAME__ __KIT__\"};"), std::string::npos);
  EXPECT_NE(play.find("const LIVE = \"1\" !== \"\";"), std::string::npos);
  const std::string print = pageOf(*app, "/print").body;
  EXPECT_NE(print.find("\"title\":\"__KIT__ __LIVE__\""), std::string::npos);
}
