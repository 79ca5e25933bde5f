module quilvex.org/engines/go

go 1.26
