#include <gtest/gtest.h>

#include "online-video/shorts/defult_shorts_vc.h"
#include "online-video/shorts/shorts_vc.h"
#include "tests/online-video/player/player_fixture.h"
