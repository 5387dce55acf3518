#pragma once
// The hourglass cursor for the life of the object: a long operation shows it from the start
// and the normal cursor comes back when the operation ends, also when a step raises.
class HourGlass {
 public:
  HourGlass();
  ~HourGlass();
  HourGlass(const HourGlass&) = delete;
  HourGlass& operator=(const HourGlass&) = delete;
};
