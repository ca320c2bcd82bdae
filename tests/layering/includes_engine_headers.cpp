// The layering test's control: built the same way as
// includes_desktop_header.cpp, it must compile, so that the other one fails
// only because the desktop header is out of reach.
#include "generation/SheetJob.h"
#include "imageio/ImageLoader.h"
#include "settings/SettingsStore.h"
