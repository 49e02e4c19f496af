// The window program's publisherMaker() on Linux: the publisher comes from
// its module, loaded the first time it is asked for.
#include "module_loader.h"
#include "publisher_module.h"
#include "reading_publisher.h"

MakePublisher publisherMaker(std::string& failure) {
    const auto entry = moduleFunction<decltype(pegelblick_publisher_maker)>(PUBLISHER_MODULE, PUBLISHER_ENTRY, failure);
    return entry ? entry(failure) : nullptr;
}
