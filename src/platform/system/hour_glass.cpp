/*
 * Ties the application-wide cursor override to an object's lifetime.
 */
#include "platform/system/hour_glass.h"

#include "platform/system/cursors.h"

HourGlass::HourGlass() {
  SetScreenCursor(crHourGlass);
}

HourGlass::~HourGlass() {
  SetScreenCursor(crDefault);
}
