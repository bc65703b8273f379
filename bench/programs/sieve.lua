-- Sieve of Eratosthenes over a table of a million booleans: the primes
-- below one million are counted.
local n = 1000000
local composite = {}
for k = 0, n - 1 do composite[k] = false end
local count = 0
local i = 2
while i < n do
    if not composite[i] then
        count = count + 1
        local j = i * i
        while j < n do
            composite[j] = true
            j = j + i
        end
    end
    i = i + 1
end
print(count)
