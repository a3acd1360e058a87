/*
 * Covers what serial protocol blocks share: the port number, the search for the block that serves
 * a port, and the printing of a port. A small test block stands for a protocol, and its tag makes
 * it a master or a slave. The blocks are added to the fixture's setup, which FindForPort and
 * PrintPort then search. The last test uses an Ethernet port instead.
 */
#include <gtest/gtest.h>

#include "setup/zemBoardBlock.h"
#include "zemEthernetTestSupport.h"

namespace
{
// A serial protocol block with one setting of its own.
class TestCommsBlock : public zemCommsBlock
{
public:
    TestCommsBlock(zemSetupData* owner, uint32_t tag, uint8_t port) : zemCommsBlock(owner), m_tag(tag)
    {
        SetPort(port);
    }
    uint32_t GetType() const override { return m_tag; }
    void SelectElement(int) override {}
    zemValidatedPage* CreatePage(wxWindow*) override { return nullptr; }
    // Takes over the port only; the tag stays as given to the constructor.
    void CopyFrom(zemCommsBlock* other) override { SetPort(other->GetPort()); }
    void Print(zemReport& report, int flag) override
    {
        // Ports count from 0 inside and from 1 in print, so port 3 prints as "Port 4".
        report.AddText(wxString::Format("Port %d: %s flag %d", GetPort() + 1, GetTitle(), flag));
    }
    wxString GetTitle() override { return zemTagText(m_tag); }

private:
    uint32_t m_tag;
};

const uint32_t kMaster = zemMakeTag("MBMA");
const uint32_t kSlave = zemMakeTag("MBSL");

class BoardBlockTest : public zemEthernetTest
{
protected:
    zemCommsBlock* Add(uint32_t tag, uint8_t port)
    {
        // The setup keeps the block, so callers use the returned pointer without deleting it
        // unless they remove the block first.
        auto* block = new TestCommsBlock(&m_setup, tag, port);
        EXPECT_TRUE(m_setup.AddBlock(block));
        return block;
    }
};
} // namespace

TEST_F(BoardBlockTest, Port_StartsAtZeroAndIsKept)
{
    TestCommsBlock block(&m_setup, kMaster, 0);
    EXPECT_EQ(block.GetPort(), 0);
    block.SetPort(2);
    TestCommsBlock copy(&m_setup, kMaster, 0);
    copy.CopyFrom(&block);
    EXPECT_EQ(copy.GetPort(), 2);
}

TEST_F(BoardBlockTest, FindForPort_TakesTheFirstMasterThenTheFirstSlave)
{
    // Added before the master on the same port, so the master must win by its kind and not by its
    // place in the list.
    zemCommsBlock* slaveOn1 = Add(kSlave, 1);
    zemCommsBlock* masterOn1 = Add(kMaster, 1);
    zemCommsBlock* firstOn3 = Add(kMaster, 3);
    Add(kMaster, 3);
    zemCommsBlock* slaveOn4 = Add(kSlave, 4);
    m_setup.AddBlock(m_setup.CreateBlock(zemMakeTag("NET1")));
    struct Case
    {
        uint8_t port;
        zemCommsBlock* found;
    } cases[] = {{1, masterOn1}, {3, firstOn3}, {4, slaveOn4}, {2, nullptr}, {0, nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(zemCommsBlock::FindForPort(m_setup, c.port), c.found) << int(c.port);
    // RemoveBlock leaves the block alive, so the test deletes it, and only after the setup has let
    // go of it.
    m_setup.RemoveBlock(masterOn1);
    delete masterOn1;
    EXPECT_EQ(zemCommsBlock::FindForPort(m_setup, 1), slaveOn1);
}

TEST_F(BoardBlockTest, PrintPort_NamesAPortWithoutProtocol)
{
    Add(kMaster, 1);
    Add(kMaster, 3);
    zemReportPtr report(zemReport::Create());
    // Port 2 has no block, although its neighbours 1 and 3 do.
    zemCommsBlock::PrintPort(m_setup, *report, 2, 7);
    zemCommsBlock::PrintPort(m_setup, *report, 3, 7);
    EXPECT_EQ(Texts(*report), (std::vector<wxString>{"Port 3: Not Configured", "Port 4: MBMA flag 7"}));
}

TEST_F(BoardBlockTest, SelectElement_OnAnEthernetPortChangesNothing)
{
    auto port = NewPort();
    port->SetPortNumber(1);
    const Bytes before = Image(*port);
    port->SelectElement(3);
    EXPECT_EQ(Image(*port), before);
}
