#include "online-video/shorts_cvc.h"
