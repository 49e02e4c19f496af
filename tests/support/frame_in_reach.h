// The main window with its members in reach, for the window tests and the
// window benchmarks; it counts its repaints and then lets its own paint
// handler run.
#pragma once

#include "main_frame.h"

class FrameInReach : public MyFrame {
public:
    explicit FrameInReach(const std::optional<Quantity>& quantity = std::nullopt) : MyFrame("Pegelblick", quantity) {
        Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            ++paints;
            event.Skip();
        });
    }

    using MyFrame::ApplyQuantity;
    using MyFrame::BeginRecording;
    using MyFrame::KeepTick;
    using MyFrame::m_bitmap;
    using MyFrame::m_history;
    using MyFrame::m_quantityRadio;
    using MyFrame::m_rawRadio;
    using MyFrame::m_scale;
    using MyFrame::m_startButton;
    using MyFrame::m_statusBar;
    using MyFrame::m_stopButton;
    using MyFrame::m_timer;
    using MyFrame::m_valueText;
    using MyFrame::m_voltRadio;
    using MyFrame::PlotSample;
    using MyFrame::RefreshChart;
    using MyFrame::RescaleChart;

    int paints = 0;
};
