#pragma once
// The hourglass cursor for a long operation, from construction to destruction, so that the
// normal cursor comes back also when a step raises.
class HourGlass {
 public:
  HourGlass();
  ~HourGlass();
  HourGlass(const HourGlass&) = delete;
  HourGlass& operator=(const HourGlass&) = delete;
};
