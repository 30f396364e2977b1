#include <gtest/gtest.h>

#include "navigation/deep_link_route.h"
#include "support/case_name.h"

namespace ruvo::navigation {
namespace {

struct RouteCase {
    const char* name;
    std::string link;
    std::optional<std::string> route;
};

class RouteFromLink : public testing::TestWithParam<RouteCase> {};

TEST_P(RouteFromLink, GivesRouteOrNothing)
{
    EXPECT_EQ(route_from_link(GetParam().link), GetParam().route);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RouteFromLink,
    testing::Values(
        RouteCase{"meet_code_encoded", "tavi-ruvo://open?path=%2Fmeet%2Fcode%2FABC", "/ruvo/code/ABC"},
        RouteCase{"team_query_encoded", "tavi-team://open?path=/team/%3Ftab%3Dchats", "/ruvo/?tab=chats"},
        RouteCase{"meet_room", "tavi-ruvo://open?path=/meet/42", "/ruvo/reunion/42"},
        RouteCase{"meet_applications", "tavi-ruvo://open?path=/meet/applications/x", "/ruvo/applications/x"},
        RouteCase{"plain_route", "tavi-ruvo://open?path=/cloud/?view=recent", "/cloud/?view=recent"},
        RouteCase{"plus_is_space", "tavi-ruvo://open?path=/ruvo/code/A+B", "/ruvo/code/A B"},
        RouteCase{"fragment_kept", "tavi-ruvo://open?path=/ruvo/%23haut", "/ruvo/#haut"},
        RouteCase{"first_path_wins", "tavi-ruvo://open?x=1&&path=/cloud/&path=/ruvo/", "/cloud/"},
        RouteCase{"root", "tavi-ruvo://open?path=/", std::nullopt},
        RouteCase{"double_slash", "tavi-ruvo://open?path=//x/ruvo/", std::nullopt},
        RouteCase{"backslash", "tavi-ruvo://open?path=/ruvo/a%5Cb", std::nullopt},
        RouteCase{"control_character", "tavi-ruvo://open?path=/ruvo/a%0Ab", std::nullopt},
        RouteCase{"c1_control", "tavi-ruvo://open?path=/ruvo/a%C2%85b", std::nullopt},
        RouteCase{"not_allowed", "tavi-ruvo://open?path=/admin/", std::nullopt},
        RouteCase{"relative", "tavi-ruvo://open?path=ruvo/", std::nullopt},
        RouteCase{"empty_path", "tavi-ruvo://open?path=", std::nullopt},
        RouteCase{"no_path", "tavi-ruvo://open?page=/ruvo/", std::nullopt},
        RouteCase{"no_query", "tavi-ruvo://open", std::nullopt},
        RouteCase{"other_host", "tavi-ruvo://other?path=/ruvo/", std::nullopt},
        RouteCase{"host_with_port", "tavi-ruvo://open:80?path=/ruvo/", "/ruvo/"},
        RouteCase{"https", "https://open/?path=/ruvo/", std::nullopt},
        RouteCase{"upper_case_scheme_parses_lower", "TAVI-RUVO://open?path=/ruvo/", "/ruvo/"},
        RouteCase{"not_a_url", "tavi-ruvo open", std::nullopt},
        RouteCase{"dot_segments_leave", "tavi-ruvo://open?path=/ruvo/../admin/", std::nullopt},
        RouteCase{"encoded_dots_leave", "tavi-ruvo://open?path=/ruvo/%252e%252e/admin/", std::nullopt},
        RouteCase{"mixed_dots_leave", "tavi-ruvo://open?path=/ruvo/.%252E/dashboard/", std::nullopt},
        RouteCase{"legacy_prefix_then_climb", "tavi-team://open?path=/team/../../admin/", std::nullopt},
        RouteCase{"dots_to_root", "tavi-ruvo://open?path=/ruvo/..", std::nullopt},
        RouteCase{"encoded_slash", "tavi-ruvo://open?path=/ruvo/..%252fdashboard/", std::nullopt},
        RouteCase{"dots_staying_inside", "tavi-ruvo://open?path=/ruvo/a/../code/", "/ruvo/a/../code/"}),
    testing_support::CaseName());

}  // namespace
}  // namespace ruvo::navigation
