#pragma once
// In a scrolling panel the wheel over a slider, spin box or drop-down changes that control only
// while it has the keyboard focus; otherwise the wheel goes on to the panel, which scrolls, so
// that scrolling through the panel changes no setting on the way.
class QScrollArea;

// Covers every such control inside the panel's widget at each showing of the panel, so that
// controls added after this call are covered too.
void WheelScrollsPanel(QScrollArea* panel);
