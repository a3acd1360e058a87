#pragma once

// The peak of what operator new holds, from a marked moment on: the heap
// figures of the allocator give what is held now, not the highest point
// within a call. The program's allocation functions count while a mark is set.
class zemPeakHeapMark
{
public:
    zemPeakHeapMark();
    ~zemPeakHeapMark();
    // Bytes above what was held at the mark that the highest point reached.
    long long Peak() const;

private:
    long long m_start;
};
