// The test-chip charge sequences of the PX4410 page, read back from what channel A
// carried: prompts, ADBUS5 and register frames in the order they happened.
#include "tests/support/GuiTest.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <wx/msgdlg.h>

#include "frame/State.h"
#include "platform/d2xx/SimBoard.h"

namespace {

constexpr uint8_t kPinA5 = 0x20;
constexpr uint8_t kSelectSensor0 = 0x10;
constexpr uint8_t kSelectSensor1 = 0x08;
constexpr uint8_t kAchg = 0x04;

// Turns channel A's traffic into readable steps: "A5 high", "read s1 19",
// "write s1 1C=02" for a single register, "write s0 09+7" for a burst. The
// sensor is the one whose chip select was low when the command byte went out.
class ChannelASteps {
public:
    explicit ChannelASteps(std::vector<std::string>& steps) : m_steps(steps) {}

    void Start()
    {
        sim::ClearRecords();
        m_seen = 0;
        m_low = sim::PinState(0).lowValue;
    }

    void CatchUp()
    {
        const std::vector<sim::Transfer> transfers = sim::Transfers();
        for (; m_seen < transfers.size(); ++m_seen) {
            if (transfers[m_seen].channel == 0 && transfers[m_seen].write)
                Decode(transfers[m_seen].bytes);
        }
    }

private:
    void Decode(const std::vector<uint8_t>& b)
    {
        size_t i = 0;
        while (i < b.size()) {
            switch (b[i]) {
            case 0x80:
                ASSERT_LT(i + 2, b.size());
                if (!(m_low & kPinA5) && (b[i + 1] & kPinA5))
                    m_steps.push_back("A5 high");
                m_low = b[i + 1];
                i += 3;
                break;
            case 0x82: case 0x20: case 0x1A:
                i += 3;
                break;
            case 0x11: {
                ASSERT_LT(i + 3, b.size());
                const size_t length = b[i + 1] + (b[i + 2] << 8) + 1;
                ASSERT_LE(i + 3 + length, b.size());
                const uint8_t command = b[i + 3];
                const char* sensor = !(m_low & kSelectSensor0) ? "s0" : !(m_low & kSelectSensor1) ? "s1" : "none";
                char text[64];
                if (command & 0x80)
                    snprintf(text, sizeof text, "read %s %02X", sensor, command & 0x7F);
                else if (length == 2)
                    snprintf(text, sizeof text, "write %s %02X=%02X", sensor, command & 0x3F, b[i + 4]);
                else
                    snprintf(text, sizeof text, "write %s %02X+%zu", sensor, command & 0x3F, length - 1);
                m_steps.push_back(text);
                i += 3 + length;
                break;
            }
            default:
                FAIL() << "unexpected MPSSE opcode " << int(b[i]);
            }
        }
    }

    std::vector<std::string>& m_steps;
    size_t m_seen = 0;
    uint8_t m_low = 0;
};

// Runs before the test's DialogHook answers a prompt: notes the prompt among the
// channel-A steps, with what the test needs to know at that moment.
class PromptWatch : public wxModalDialogHook {
public:
    std::function<void(const std::string&)> onPrompt;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            EXPECT_EQ(box->GetCaption(), "Info");
            EXPECT_EQ(box->GetMessageDialogStyle() & (wxYES_NO | wxCANCEL), 0);
            onPrompt(box->GetMessage().ToStdString());
        }
        return wxID_NONE;   // the test's DialogHook answers
    }
    void Exit(wxDialog*) override {}
};

} // namespace

class TestChipTest : public FrameTest {
protected:
    TestChipTest() { autoMake = false; }

    void SetUp() override
    {
        FrameTest::SetUp();
        watch.onPrompt = [this](const std::string& text) {
            channelA.CatchUp();
            const bool achg = (g_testChipRegImage.reg[0x1B] & kAchg) != 0;
            steps.push_back(std::string("prompt ") + (achg ? "[ACHG] " : "") + "'" + text + "'");
            timerRanAtEveryPrompt = timerRanAtEveryPrompt && frame->Timer()->IsRunning();
            if (atPrompt)
                atPrompt(text);
        };
        watch.Register();   // after the DialogHook, so it sees each prompt first
    }
    void TearDown() override
    {
        watch.Unregister();
        FrameTest::TearDown();
    }

    void Build(sim::ChipKind kind)
    {
        sim::SetChipKind(kind);
        MakeFrame();
        frame->GetLogToFileCheck()->SetValue(false);
        g_sensor[0].populated = g_sensor[1].populated = 1;
    }

    // Presses a button with the reading running, as a technician could.
    void Press(int id)
    {
        Click(frame->GetStartReadingButton());
        ASSERT_TRUE(frame->Timer()->IsRunning());
        channelA.Start();
        Click(frame->FindWindow(id));
        channelA.CatchUp();
    }

    PromptWatch watch;
    std::vector<std::string> steps;
    ChannelASteps channelA{steps};
    bool timerRanAtEveryPrompt = true;
    std::function<void(const std::string&)> atPrompt;
};

class TestChipSequenceTest : public TestChipTest, public ::testing::WithParamInterface<sim::ChipKind> {};

TEST_P(TestChipSequenceTest, Start1to15AsksBeforeTouchingTheBoardAndChargesAtSensor1)
{
    Build(GetParam());
    const sRegImage imageBefore[2] = {g_regImage[0], g_regImage[1]};

    Press(ID_PX4410_START_1_TO_15);

    const std::vector<std::string> expected = {
        "prompt 'Set jumper to channel VB and press OK '",
        "A5 high",
        "write s0 09+7", "write s1 09+7",
        "read s1 19",
        "write s1 1C=00",
        "write s1 1C=02",
        "prompt [ACHG] 'Autocharge in process, please click OK when LED stops blinking... '",
        "write s1 1C=00",
        "read s1 19",
        "prompt [ACHG] 'Autocharge finished without errors'",
        "write s0 09+7", "write s1 09+7",
    };
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(g_testChipRegImage.reg[0x1B] & kAchg, 0);
    EXPECT_EQ(g_testChipRegImage.reg[0x1C], 0);
    // ACHG lives in the test chip's image only; the chips' configuration is untouched.
    EXPECT_EQ(0, memcmp(imageBefore, g_regImage, sizeof imageBefore));
    EXPECT_TRUE(timerRanAtEveryPrompt);
    EXPECT_TRUE(frame->Timer()->IsRunning());
    EXPECT_NE(sim::PinState(0).lowValue & kPinA5, 0);   // nothing lowers it again
}

TEST_P(TestChipSequenceTest, Start0RaisesTheLineFirstAndAsksForTheEgrpChannel)
{
    Build(GetParam());
    g_testChipRegImage.reg[0x1B] = 0xC0;   // EGRP 3

    Press(ID_PX4410_START_0);

    const std::vector<std::string> expected = {
        "A5 high",
        "write s0 09+7", "write s1 09+7",
        "prompt [ACHG] 'Set jumper to channel VB3 and press OK '",
        "write s1 1C=01",
        "prompt [ACHG] 'Programming, press OK when LED is Off'",
        "write s1 1C=00",
        "write s0 09+7", "write s1 09+7",
    };
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(g_testChipRegImage.reg[0x1B], 0xC0);   // ACHG cleared, EGRP kept
    EXPECT_EQ(g_testChipRegImage.reg[0x1C], 0);
    EXPECT_TRUE(timerRanAtEveryPrompt);
    EXPECT_TRUE(frame->Timer()->IsRunning());
}

INSTANTIATE_TEST_SUITE_P(ChipModels, TestChipSequenceTest,
                         ::testing::Values(sim::ChipKind::KRV21A, sim::ChipKind::KRV31A),
                         [](const auto& info) {
                             return std::string(info.param == sim::ChipKind::KRV21A ? "Krv21a" : "Krv31a");
                         });

// The status the chip gives after the autocharge decides the last prompt; a
// status that never arrives must not read as a charge that ended in time.
TEST_F(TestChipTest, StatusAfterTheAutochargeDecidesTheVerdict)
{
    const std::string timeout =
        "Warning, charge timeout happened, Stop signal arrived too late or not at all!! ";
    struct Case {
        const char* what;
        std::function<void()> whileCharging;
        std::string verdict;
        uint8_t statusLeft;
    };
    const Case cases[] = {
        {"zero", [] { sim::SetTestChipStatus(0x00); }, "Autocharge finished without errors", 0x00},
        {"top bit only", [] { sim::SetTestChipStatus(0x80); }, timeout, 0x80},
        {"low bit only", [] { sim::SetTestChipStatus(0x01); }, timeout, 0x01},
        {"board pulled", [] { sim::Unplug(); }, "Autocharge status could not be read from the board", 0x00},
    };
    Build(sim::ChipKind::KRV21A);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Replug();
        frame->ConnectController();
        sim::SetTestChipStatus(0x00);   // the status before the charge is read and then forgotten
        g_testChipRegImage = sRegImage{};
        dialogs.texts.clear();
        atPrompt = [&](const std::string& text) {
            if (text.rfind("Autocharge in process", 0) == 0)
                c.whileCharging();
        };
        channelA.Start();
        Click(frame->GetPx4410Start1to15Button());
        ASSERT_EQ(dialogs.texts.size(), 3u);
        EXPECT_EQ(dialogs.texts[2], c.verdict);
        EXPECT_EQ(g_testChipRegImage.reg[0x19], c.statusLeft);
        EXPECT_EQ(g_testChipRegImage.reg[0x1B] & kAchg, 0);
    }
}
