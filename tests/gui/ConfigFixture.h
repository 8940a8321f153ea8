// A main frame on a simulated board of one chip model, set up as detection and
// the socket list leave it, with the configuration blocks the host sends to
// the chips decoded from the recorded channel A traffic.
#pragma once

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "frame/State.h"
#include "platform/d2xx/SimBoard.h"
#include "tests/support/GuiTest.h"

constexpr const char* kPrecautionText =
    "Charge disabled as precaution due to configuration change. Please set ECH to 1 again if needed.";

// Registers 0x09..0x0F as one burst write carried them to one chip.
struct ConfigWrite {
    int                    sensor;   // 0 or 1 by the chip select low in the frame
    std::array<uint8_t, 7> bytes;

    uint8_t Reg(int address) const { return bytes[address - 0x09]; }
};

// Finds every configuration write in a stream of channel A transfers: the GPIO
// byte that selects the chip, then the clocked-out write command for 0x09 with
// its seven data bytes.
inline std::vector<ConfigWrite> DecodeConfigWrites(const std::vector<std::vector<uint8_t>>& transfers)
{
    constexpr uint8_t kSetLow = 0x80, kClockOut = 0x11, kLength = 0x07, kWrite09 = 0x49;
    constexpr uint8_t kSelect0 = 0x10, kSelect1 = 0x08;
    std::vector<ConfigWrite> writes;
    for (const auto& t : transfers) {
        for (size_t i = 0; i + 14 <= t.size(); ++i) {
            if (t[i] != kSetLow || t[i + 3] != kClockOut || t[i + 4] != kLength || t[i + 5] != 0 ||
                t[i + 6] != kWrite09)
                continue;
            const uint8_t low = t[i + 1];
            ConfigWrite w{};
            w.sensor = !(low & kSelect0) ? 0 : !(low & kSelect1) ? 1 : -1;
            for (size_t n = 0; n < w.bytes.size(); ++n)
                w.bytes[n] = t[i + 7 + n];
            writes.push_back(w);
        }
    }
    return writes;
}

// The bytes of the "A>" lines of a trace, in order.
inline std::vector<std::vector<uint8_t>> ChannelAWritesInTrace(const std::vector<std::string>& lines)
{
    std::vector<std::vector<uint8_t>> out;
    for (const std::string& line : lines) {
        if (line.rfind("A> ", 0) != 0)
            continue;
        std::istringstream in(line.substr(3));
        std::vector<uint8_t> bytes;
        std::string item;
        while (in >> item)
            bytes.push_back(static_cast<uint8_t>(std::stoul(item, nullptr, 16)));
        out.push_back(bytes);
    }
    return out;
}

class ConfigFrameTest : public FrameTest {
protected:
    ConfigFrameTest() { autoMake = false; }

    // Builds the frame over chips of `kind` and leaves it as detection and the
    // socket list would: both records populated, socket 0 shown, the spin
    // ranges of the kind. The records of start-up are cleared.
    void StartWith(uint8_t kind)
    {
        sim::SetChipKind(kind == SENSOR_KRV31A ? sim::ChipKind::KRV31A : sim::ChipKind::KRV21A);
        sim::SetDoseRate(0.0);
        MakeFrame();
        g_sensorType = kind;
        for (auto& record : g_sensor)
            record.populated = 1;
        wxComboBox* display = frame->GetDisplayCombo();
        display->Clear();
        display->Append("Socket 0-0-0");
        display->SetSelection(0);
        const int rechargeMax = kind == SENSOR_KRV31A ? 31 : 255;
        const int tdivMax = kind == SENSOR_KRV31A ? 1 : 3;
        for (int s = 0; s < kSensorCount; ++s) {
            frame->GetTdivSpin(s)->SetRange(0, tdivMax);
            frame->GetRechargeTargetSpin(s)->SetRange(0, rechargeMax);
            frame->GetRechargeThresholdSpin(s)->SetRange(0, rechargeMax);
        }
        frame->SetStatusText(wxEmptyString, 0);
        sim::ClearRecords();
    }

    // Puts an image on both sensors and the screen, as a refresh after a write would.
    void ShowImages(const sRegImage& image0, const sRegImage& image1)
    {
        g_regImage[0] = image0;
        g_regImage[1] = image1;
        frame->RefreshSensorPanels();
        sim::ClearRecords();
    }

    std::vector<ConfigWrite> ConfigWrites() { return DecodeConfigWrites(sim::Writes(0)); }

    // The one write to `sensor` among `writes`; fails the test unless there is exactly one.
    static ConfigWrite OnlyWriteTo(const std::vector<ConfigWrite>& writes, int sensor)
    {
        std::vector<ConfigWrite> found;
        for (const ConfigWrite& w : writes)
            if (w.sensor == sensor)
                found.push_back(w);
        EXPECT_EQ(found.size(), 1u) << "configuration writes to sensor " << sensor;
        return found.empty() ? ConfigWrite{-1, {}} : found.front();
    }

    wxCheckBox* CheckAt(int id) { return frame->Find<wxCheckBox>(id); }
    wxSpinCtrl* SpinAt(int id) { return frame->Find<wxSpinCtrl>(id); }
    wxComboBox* ComboAt(int id) { return frame->Find<wxComboBox>(id); }

    void PressEnter(wxTextCtrl* text)
    {
        ASSERT_NE(text, nullptr);
        wxCommandEvent ev(wxEVT_TEXT_ENTER, text->GetId());
        ev.SetEventObject(text);
        text->ProcessWindowEvent(ev);
    }
};

// An image whose configuration block is all ones, so a field the controls
// clear shows, and whose unused register 0x0F and register 0x14 hold a marker.
inline sRegImage AllOnesConfig()
{
    sRegImage image{};
    for (int a = 0x09; a <= 0x0E; ++a)
        image[a] = 0xFF;
    image[0x0F] = 0x5A;
    image[0x14] = 0xF0;
    return image;
}

// The same for each chip model.
class KindFrameTest : public ConfigFrameTest, public ::testing::WithParamInterface<uint8_t> {
protected:
    void StartWithKind() { StartWith(GetParam()); }
    bool Krv31a() const { return GetParam() == SENSOR_KRV31A; }
};

inline std::string KindName(const ::testing::TestParamInfo<uint8_t>& info)
{
    return info.param == SENSOR_KRV31A ? "Krv31a" : "Krv21a";
}
