-- List access: two lists of 1000 numbers walked in step. Each of 2000
-- passes writes out[j] = data[j] + pass and then sums out.
local data, out = {}, {}
for j = 1, 1000 do
    data[j] = j - 1
    out[j] = 0
end
local total = 0
for pass = 0, 9999 do
    for j = 1, 1000 do
        out[j] = data[j] + pass
    end
    for j = 1, 1000 do
        total = total + out[j]
    end
end
print(string.format("%d", total))
