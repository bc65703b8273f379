-- Text building: 300,000 short texts, each joined from a constant, a
-- formatted number and another constant; their lengths are summed.
local length = 0
for i = 0, 299999 do
    local t = "item " .. tostring(i) .. ";"
    length = length + #t
end
print(length)
