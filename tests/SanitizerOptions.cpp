// AddressSanitizer's defaults for every test executable (linked into both entry points' objects). The
// default quarantine of freed blocks (256 MB) keeps each freed block's pages out of reuse until a quarter of
// a gigabyte has been freed after it: the tests that allocate much (thousands of database assets, long audio
// buffers) spent a large share of their time faulting in fresh pages for new blocks. With 32 MB a use of a
// freed block is still reported unless 32 MB were freed between the free and the use. Ten frames of each
// allocation's and free's stack still name the code at fault, at a third of the default thirty's cost.
// Options given in ASAN_OPTIONS take precedence over these.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "quarantine_size_mb=32:malloc_context_size=10";
}
