// Reads the versions of `regex` and `pomsky` that Cargo.lock pins, so the
// helper can say which ones it was built with.
fn main() {
    println!("cargo:rerun-if-changed=Cargo.lock");
    let lock = std::fs::read_to_string("Cargo.lock").expect("Cargo.lock is committed beside Cargo.toml");
    for (crate_name, variable) in [("regex", "QX_REGEX_VERSION"), ("pomsky", "QX_POMSKY_VERSION")] {
        let header = format!("name = \"{crate_name}\"\nversion = \"");
        let at = lock.find(&header).unwrap_or_else(|| panic!("{crate_name} is not in Cargo.lock")) + header.len();
        let version = &lock[at..at + lock[at..].find('"').unwrap()];
        println!("cargo:rustc-env={variable}={version}");
    }
}
