// TEMPORARY: members whose code lands from other branches.
#include "frame/MainFrame.h"
