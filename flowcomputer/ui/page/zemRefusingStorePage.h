#pragma once

// A page whose Store can refuse, when what it would store does not hold
// together (a calculation sheet whose program does not load). The setup
// window then keeps the user on the page: it neither leaves, saves, prints
// nor sends the setup.
class zemRefusingStorePage
{
public:
    virtual ~zemRefusingStorePage() = default;
    // True when the last Store left the setup as it was.
    virtual bool StoreRefused() const = 0;
    // True when the last Validate or Store was ended under the progress
    // window, by the user's Abort or by a failure the window told: the road
    // that asked ends without a word of its own.
    virtual bool CheckAborted() const { return false; }
};
