// Fixtures that run a layout function on its own, in a bare frame, so what the
// function builds is seen before any start-up step of the main frame changes it.
#pragma once

#include <gtest/gtest.h>
#include <wx/notebook.h>
#include <wx/wx.h>

#include "layouts/Ids.h"
#include "layouts/Layouts.h"

class BareWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "bare");
        panel = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    }
    void TearDown() override { delete frame; }

    template <class T> T* Get(int id) { return dynamic_cast<T*>(frame->FindWindow(id)); }

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
};

// The whole main panel, with its notebook and the seven pages.
class MainPanelTest : public BareWindowTest {
protected:
    enum Page { kDashboard, kKrv21a, kKrv31a, kQlm, kZapping, kCompensation, kPx4410, kMainPanel = -1 };

    void SetUp() override
    {
        BareWindowTest::SetUp();
        top = CreateMainPanel(panel, true, true);
        notebook = Get<wxNotebook>(ID_NOTEBOOK);
        ASSERT_NE(notebook, nullptr);
        ASSERT_EQ(notebook->GetPageCount(), 7u);
    }

    wxWindow* PageWindow(int page) { return page == kMainPanel ? panel : notebook->GetPage(page); }

    // Position of `id` among its parent's children, which is its creation order.
    int CreationIndex(int id)
    {
        wxWindow* w = frame->FindWindow(id);
        if (!w)
            return -1;
        int index = 0;
        for (wxWindow* sibling : w->GetParent()->GetChildren()) {
            if (sibling == w)
                return index;
            ++index;
        }
        return -1;
    }

    wxSizer* top = nullptr;
    wxNotebook* notebook = nullptr;
};
