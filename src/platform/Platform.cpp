// Layers over the Linux libraries that stand in for the services the engine expects.
// Each layer lives in its own file beside this one.
namespace platform {
int layerVersion() { return 1; }
} // namespace platform
