"""Mixed invokes from the page with the shell's memory and descriptors sampled between rounds."""
