#pragma once

// Every hook of the program, so that what a run registered can be taken back
// at once: a test that wires a layer for itself starts again from nothing.
class RegisteredHooks
{
public:
    class Entry
    {
    public:
        virtual void clear() = 0;

    protected:
        Entry();
        ~Entry();
        Entry(const Entry &) = delete;
        Entry &operator=(const Entry &) = delete;
    };

    // Unregisters every hook; a lower layer's call then gets its default.
    static void clearAll();
};
